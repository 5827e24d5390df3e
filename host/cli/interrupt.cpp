/*
 * Records the first of four signals and forwards each one to the registered child processes. The
 * handler shares only a flag and a fixed array of lock-free atomics with the other functions; a
 * slot holding 0 is free, so adding and removing a child needs no lock.
 */
#include "host/cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "host/imaging/file_bytes.h"
#include "host/imaging/vips_library.h"

namespace ham4q::cli {

namespace {

// As many as --jobs may run at once.
constexpr int kMostChildren = 256;

volatile std::sig_atomic_t caught = 0;
std::atomic<pid_t> children[kMostChildren];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler reads the list");

void OnSignal(int signal) {
    // The first signal decides the exit status; later ones are still forwarded.
    if (caught == 0) caught = signal;
    // kill may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    for (const auto& child : children)
        if (const pid_t pid = child.load(std::memory_order_relaxed); pid > 0) kill(pid, signal);
    errno = saved;
}

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, signal);
    return set;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
    // Pipes, FIFOs and devices are waited for only until a signal comes.
    imaging::SetReadStop(&Interrupted);
    // A libvips decoder's process is ended at once.
    imaging::SetVipsStopCheck(Interrupted);
}

bool Interrupted() { return caught != 0; }
int InterruptSignal() { return caught; }
// With no signal recorded SIGINT stands in: 128 + 2 = 130.
int InterruptedStatus() { return 128 + (caught != 0 ? caught : SIGINT); }

void PassSignalsTo(pid_t child) {
    for (auto& slot : children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, child)) return;
    }
}

void StopPassingSignalsTo(pid_t child) {
    for (auto& slot : children) {
        pid_t expected = child;
        slot.compare_exchange_strong(expected, 0);
    }
}

void StopPassingSignals() {
    for (auto& slot : children) slot.store(0);
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = InterruptSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

void SignalsHeld::Release() {
    // A second Release, or the destructor after one, must not put the old mask back again.
    if (!held_) return;
    held_ = false;
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace ham4q::cli
