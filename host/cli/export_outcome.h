// What one export's report means for the command: its exit status.
#pragma once

#include "host/hostlib/export_host.h"

namespace ham4q::cli {

// The status of one export, with `signal` the signal that came during it
// (0: none).  A file the module finished is written whenever the signal
// came: that export is done.  Any other export a signal stopped ends with
// 128 + its number.
int ExportStatus(const host::ExportReport& report, int signal);

}  // namespace ham4q::cli
