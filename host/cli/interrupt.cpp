/*
 * Records the first stop signal in a flag that running code polls through Interrupted.
 */
#include "host/cli/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace ham4q::cli {

namespace {
volatile std::sig_atomic_t caught = 0;
void OnSignal(int signal) {
    if (caught == 0) caught = signal;
}
}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    // SA_RESTART is left out, so a blocking wait returns when a signal comes.
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return caught != 0; }
int InterruptSignal() { return caught; }
int InterruptedStatus() { return 128 + (caught != 0 ? caught : SIGINT); }

}  // namespace ham4q::cli
