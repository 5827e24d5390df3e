// Ctrl-C, SIGTERM, SIGHUP and SIGPIPE: the export in progress is stopped at
// its next row (the module then removes its temporary file) and the command
// ends with 128 + the signal's number.  Exports running in child processes
// get every such signal from the handler itself, whenever it comes.  The
// wait for a pipe, a FIFO or a device being read ends at the signal too.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace ham4q::cli {

void InstallInterruptHandler();
bool Interrupted();
int InterruptSignal();    // 0 until a signal came
int InterruptedStatus();  // 128 + the signal

// The child processes the handler passes each signal on to.  Add a child
// while the signals are held, from before its fork, so that none falls
// between the fork and the add; remove it, held again, before it is
// reaped, so that its number is never signalled once another process may
// have it.
void PassSignalsTo(pid_t child);
void StopPassingSignalsTo(pid_t child);
void StopPassingSignals();  // in a new child: its siblings are not its own

// Holds the four signals back while it lives; one that came meanwhile is
// handled when it ends (or on Release).
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld() { Release(); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    void Release();
    // The mask from before, for a wait that lets the signals in (ppoll).
    const sigset_t& previous() const { return previous_; }

  private:
    sigset_t previous_;
    bool held_ = true;
};

}  // namespace ham4q::cli
