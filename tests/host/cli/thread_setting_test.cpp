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
        std::optional<int> user;
        int running, cores;
        std::optional<int> expected;
    } cases[] = {
        {std::nullopt, 1, 16, std::nullopt},  // one export: the module's default
        {std::nullopt, 4, 16, 4},
        {std::nullopt, 15, 16, 1},
        {std::nullopt, 32, 16, 1},  // never fewer than one
        {std::nullopt, 3, 16, 5},
        {2, 4, 16, 2},  // the user's number beats everything
        {0, 4, 16, 0},
        {0, 1, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThreadsForEachExport(c.user, c.running, c.cores), c.expected)
            << c.running << " exports on " << c.cores << " cores";
}

TEST(ThreadSetting, ABadVariableIsWarnedAboutAndNotReadAsANumber) {
    struct Case {
        const char* value;
        std::optional<int> expected;
        const char* warning;  // empty: none
    } cases[] = {
        {"0", 0, ""},
        {"7", 7, ""},
        {" 12 ", 12, ""},
        {"032", 32, ""},
        {"32", 32, ""},
        {"33", 32, "HAM4Q_THREADS=33 is more than 32; each export takes 32"},
        {"9999", 32, "is more than 32"},
        {"99999999999999999999", 32, "is more than 32"},
        {"abc", std::nullopt, "HAM4Q_THREADS=abc is not a number from 0 to 32; each export takes its default"},
        {"12abc", std::nullopt, "is not a number"},
        {"-1", std::nullopt, "is not a number"},
        {" ", std::nullopt, "is not a number"},
    };
    for (const auto& c : cases) {
        std::string warning;
        EXPECT_EQ(ham4q::cli::ThreadsVariable(c.value, warning), c.expected) << c.value;
        if (*c.warning)
            EXPECT_NE(warning.find(c.warning), std::string::npos) << c.value << ": " << warning;
        else
            EXPECT_EQ(warning, "") << c.value;
    }
}

// What GetProfileInt answers in a forked process, as an export with --jobs
// runs.
int ThreadsSeenByAChild() {
    pid_t pid = fork();
    if (pid == 0) _exit(static_cast<int>(GetProfileInt("HAM4Q", "Threads", 99)));
    int status = 0;
    waitpid(pid, &status, 0);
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

    // A refused variable's text never reaches the module ("12abc" would be
    // read as 12 there).
    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "12abc", 1);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 1);
    EXPECT_EQ(ThreadsSeenByAChild(), 0);
    WriteProfileString("HAM4Q", "Threads", nullptr);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 2);
    EXPECT_EQ(ThreadsSeenByAChild(), std::max(1, ham4q::cli::AvailableCores() / 2)) << "shared out as unset";

    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "9999", 1);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 1);
    EXPECT_EQ(ThreadsSeenByAChild(), 32);

    unsetenv("HAM4Q_THREADS");
    WriteProfileString("HAM4Q", "Threads", nullptr);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 2 * ham4q::cli::AvailableCores());
    EXPECT_EQ(ThreadsSeenByAChild(), 1);
    WriteProfileString("HAM4Q", "Threads", nullptr);
}

}  // namespace
