// Ctrl-C, SIGTERM, SIGHUP and SIGPIPE: the export in progress is stopped at
// its next row (the module then removes its temporary file) and the command
// ends with 128 + the signal's number.
#pragma once

namespace ham4q::cli {

void InstallInterruptHandler();
bool Interrupted();
int InterruptSignal();  // 0 until a signal came
int InterruptedStatus();  // 128 + the signal

}  // namespace ham4q::cli
