// The thread count the command leaves for each export in the module's
// profile entry, and that an export in a forked process finds it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "host/cli/thread_setting.h"
#include "win16/windows.h"

namespace {

using ham4q::cli::ThreadsForEachExport;

TEST(ThreadSetting, SharesTheCoresUnlessToldOtherwise) {
    struct Case {
        std::optional<int> option;
        int running, cores;
        bool userSet;
        std::optional<int> expected;
    } cases[] = {
        {std::nullopt, 1, 16, false, std::nullopt},  // one export: the module's default
        {std::nullopt, 4, 16, false, 4},
        {std::nullopt, 15, 16, false, 1},
        {std::nullopt, 32, 16, false, 1},  // never fewer than one
        {std::nullopt, 3, 16, false, 5},
        {std::nullopt, 4, 16, true, std::nullopt},  // the user's HAM4Q_THREADS stands
        {2, 4, 16, true, 2},                        // --threads beats everything
        {0, 1, 16, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThreadsForEachExport(c.option, c.running, c.cores, c.userSet), c.expected)
            << c.running << " exports on " << c.cores << " cores";
}

// What GetProfileInt answers in a forked process, as an export with --jobs
// runs.
int ThreadsSeenByAChild() {
    pid_t pid = fork();
    // _exit keeps the child from running the parent's exit handlers or flushing its copied output
    // buffers. The answer travels as the exit status, which holds 0 to 255; the default 99 lies
    // outside 0 to 32, so it can only mean a missing entry.
    if (pid == 0) _exit(static_cast<int>(GetProfileInt("HAM4Q", "Threads", 99)));
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 matches no expected count, so a child that was killed fails the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ThreadSetting, TheEntryReachesExportsInForkedProcesses) {
    unsetenv("HAM4Q_THREADS");
    WriteProfileString("HAM4Q", "Threads", nullptr);
    EXPECT_EQ(ThreadsSeenByAChild(), 99) << "no entry: the module's default";

    ham4q::cli::ApplyThreadSetting(3, 1);
    EXPECT_EQ(ThreadsSeenByAChild(), 3);

    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "7", 1);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 4);
    EXPECT_EQ(ThreadsSeenByAChild(), 7) << "the user's setting is not shared out";

    unsetenv("HAM4Q_THREADS");
    ham4q::cli::ApplyThreadSetting(std::nullopt, 2 * ham4q::cli::AvailableCores());
    EXPECT_EQ(ThreadsSeenByAChild(), 1);
    WriteProfileString("HAM4Q", "Threads", nullptr);
}

}  // namespace
