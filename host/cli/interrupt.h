// Ctrl-C during an export: the handler only sets a flag, which the host's
// abort test reads before every row.
#pragma once

namespace ham4q::cli {

void InstallInterruptHandler();
bool Interrupted();

}  // namespace ham4q::cli
