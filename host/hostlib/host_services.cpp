#include "host/hostlib/host_services.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "contract/host_agreement.h"
#include "contract/param_block.h"

namespace ham4q::host {

namespace {

HostSession* current = nullptr;

// The module calls these through its far pointers: nothing may be thrown
// back into it.  Memory that the host cannot have stops the export.
std::uint8_t AbortTest() {
    if (!current) return 0;
    try {
        return current->outOfMemory || (current->abortRequested && current->abortRequested()) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        current->outOfMemory = true;
        return 1;
    }
}

void ProgressReport(std::int32_t done, std::int32_t total) {
    if (!current || !current->progress) return;
    try {
        current->progress(done, total);
    } catch (const std::bad_alloc&) {
        current->outOfMemory = true;
    }
}

// Selector 1 turns the challenge in the pair into its answer.
void HostCallback(std::int16_t selector, FARPTR pair) {
    if (selector != 1) return;
    auto* words = win16::FarTo<std::uint16_t>(pair, 2);
    WordPair answer = HostAnswer({words[0], words[1]});
    if (current && !current->answerChallenges) answer = {0, 0};
    words[0] = answer.first;
    words[1] = answer.second;
}

}  // namespace

HostServices::HostServices(HostSession session)
    : session_(std::move(session)),
      abortTest_(static_cast<AbortTestProc*>(AbortTest)),
      progressReport_(static_cast<ProgressReportProc*>(ProgressReport)),
      hostCallback_(static_cast<HostCallbackProc*>(HostCallback)) {
    if (current) {
        std::fputs("ham4q: one export at a time per process\n", stderr);
        std::abort();
    }
    current = &session_;
}

HostServices::~HostServices() { current = nullptr; }

}  // namespace ham4q::host
