/*
 * Lets plain callback functions reach the session of the running export. The constructor casts the
 * three functions to procedure types and publishes session_ through current; the destructor clears
 * it, so one HostServices can exist at a time.
 */
#include "host/host_services.h"

#include <cstdio>
#include <cstdlib>

#include "abi/host_agreement.h"
#include "abi/param_block.h"

namespace ham4q::host {

namespace {

HostSession* current = nullptr;

std::uint8_t AbortTest() {
    return current && current->abortRequested && current->abortRequested() ? 1 : 0;
}

void ProgressReport(std::int32_t done, std::int32_t total) {
    if (current && current->progress) current->progress(done, total);
}

// Selector 1 turns the challenge in the pair into its answer.
void HostCallback(std::int16_t selector, FARPTR pair) {
    if (selector != 1) return;
    auto* words = win16::FarTo<std::uint16_t>(pair, 2);
    WordPair answer = HostAnswer({words[0], words[1]});
    // With answers switched off the pair becomes 0, 0; with no session the computed answer stands.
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
    // Points at the member, since the parameter has been moved from.
    current = &session_;
}

HostServices::~HostServices() { current = nullptr; }

}  // namespace ham4q::host
