#include "host/cli/export_outcome.h"

#include "contract/selectors.h"
#include "host/cli/exit_status.h"

namespace ham4q::cli {

int ExportStatus(const host::ExportReport& report, int signal) {
    // The module asked for every row and finished: its file is in place.
    if (report.completed && report.result == resultOk) return kDone;
    if (signal != 0) return 128 + signal;
    if (report.dialogOutOfMemory) return kOutOfMemory;
    switch (report.result) {
        case resultOk: return kStopped;
        case errBadMode: return kCannotConvert;
        case errOutOfMemory: return kOutOfMemory;
        default: return kStopped;
    }
}

}  // namespace ham4q::cli
