// What one export's report means for the command: its exit status, from
// the host library's one classification of outcomes.
#pragma once

#include "host/hostlib/export_host.h"
#include "host/hostlib/outcomes.h"

namespace ham4q::cli {

// The status of one export, with `signal` the signal that came during it
// (0: none).  A file the module finished is written whenever the signal
// came: that export is done.  Any other export a signal stopped ends with
// 128 + its number.
int ExportStatus(const host::ExportReport& report, int signal, const host::SessionFacts& facts = {});

}  // namespace ham4q::cli
