// One export's exit status from its report and the signal that came.
#include <gtest/gtest.h>

#include <csignal>

#include "contract/selectors.h"
#include "host/cli/exit_status.h"
#include "host/cli/export_outcome.h"

namespace {

using ham4q::cli::ExportStatus;
using namespace ham4q;

// Checks how an export's report and the signal that came, if one did, are turned into the
// command's exit status. A completed file wins over a signal; an unfinished one gives 128 plus the
// signal's number, and without a signal the report's result and its out-of-memory flag decide. The
// reports are built by hand, so no export runs and no signal is sent.
TEST(ExportOutcome, AFinishedFileIsDoneEvenWhenASignalCameAfterIt) {
    auto report = [](bool completed, std::int16_t result, bool dialogOutOfMemory = false) {
        ham4q::host::ExportReport r;
        r.completed = completed;
        r.result = result;
        r.dialogOutOfMemory = dialogOutOfMemory;
        return r;
    };
    struct Case {
        const char* name;
        ham4q::host::ExportReport report;
        // 0 stands for no signal. By the shells' custom SIGTERM, 15, gives 143 and SIGHUP, 1,
        // gives 129.
        int signal;
        int expected;
    } cases[] = {
        {"written", report(true, resultOk), 0, ham4q::cli::kDone},
        {"written, then SIGTERM", report(true, resultOk), SIGTERM, ham4q::cli::kDone},
        {"written, then SIGINT", report(true, resultOk), SIGINT, ham4q::cli::kDone},
        {"stopped by SIGTERM", report(false, resultReported), SIGTERM, 128 + SIGTERM},
        {"stopped by SIGHUP", report(false, resultOk), SIGHUP, 128 + SIGHUP},
        {"answered Cancel", report(false, resultReported), 0, ham4q::cli::kStopped},
        {"no rows asked for", report(false, resultOk), 0, ham4q::cli::kStopped},
        {"refused mode", report(false, errBadMode), 0, ham4q::cli::kCannotConvert},
        {"module out of memory", report(false, errOutOfMemory), 0, ham4q::cli::kOutOfMemory},
        {"dialog out of memory", report(false, resultReported, true), 0, ham4q::cli::kOutOfMemory},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportStatus(c.report, c.signal), c.expected) << c.name;
}

}  // namespace
