// The thread count the command leaves for each export in the module's
// profile entry, and that an export in a forked process finds it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "host/cli/thread_setting.h"
#include "modules/threads/thread_policy.h"
#include "modules/threads/usable_cores.h"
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

// --threads beats HAM4Q_THREADS; the variable is read by the modules' rule,
// with a warning when it is not taken as it is.
TEST(ThreadSetting, TheOptionBeatsTheVariableWhichIsReadByTheOneRule) {
    struct Case {
        std::optional<int> option;
        const char* variable;  // null: unset
        std::optional<int> expected;
        const char* warning;  // empty: none
    } cases[] = {
        {std::nullopt, nullptr, std::nullopt, ""},
        {std::nullopt, "", std::nullopt, ""},
        {std::nullopt, "7", 7, ""},
        {std::nullopt, " 12 ", 12, ""},
        {std::nullopt, "33", 32, "HAM4Q_THREADS=33 is more than 32; each export takes 32"},
        {std::nullopt, "12abc", std::nullopt, "HAM4Q_THREADS=12abc is not a number from 0 to 32"},
        {3, "12abc", 3, ""},
        {0, "7", 0, ""},
    };
    for (const auto& c : cases) {
        if (c.variable)
            setenv("HAM4Q_THREADS", c.variable, 1);
        else
            unsetenv("HAM4Q_THREADS");
        std::string warning;
        const auto got = ham4q::cli::UserThreads(c.option, warning);
        const std::string name = std::string(c.option ? std::to_string(*c.option) : "no option") + ", variable " +
                                 (c.variable ? c.variable : "unset");
        EXPECT_EQ(got, c.expected) << name;
        if (*c.warning)
            EXPECT_NE(warning.find(c.warning), std::string::npos) << name << ": " << warning;
        else
            EXPECT_EQ(warning, "") << name;
    }
    unsetenv("HAM4Q_THREADS");
}

// The number a module reads in a forked process, as an export with --jobs
// runs (0: its own default).
int ThreadsSeenByAChild() {
    pid_t pid = fork();
    if (pid == 0) _exit(ham4q::ConfiguredThreads());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ThreadSetting, TheEntryReachesExportsInForkedProcesses) {
    unsetenv("HAM4Q_THREADS");
    WriteProfileString("HAM4Q", "Threads", nullptr);
    EXPECT_EQ(ThreadsSeenByAChild(), 0) << "no entry: the module's default";

    EXPECT_EQ(ham4q::cli::ApplyThreadSetting(3, 1), 3);
    EXPECT_EQ(ThreadsSeenByAChild(), 3);

    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "7", 1);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 4);
    EXPECT_EQ(ThreadsSeenByAChild(), 7) << "the user's setting is not shared out";

    // A refused variable is the module's default there too, not its
    // leading digits.
    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "12abc", 1);
    EXPECT_EQ(ham4q::cli::ApplyThreadSetting(std::nullopt, 1), std::nullopt);
    EXPECT_EQ(ThreadsSeenByAChild(), 0);
    WriteProfileString("HAM4Q", "Threads", nullptr);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 2);
    EXPECT_EQ(ThreadsSeenByAChild(), std::max(1, ham4q::UsableCores() / 2)) << "shared out as unset";

    WriteProfileString("HAM4Q", "Threads", nullptr);
    setenv("HAM4Q_THREADS", "9999", 1);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 1);
    EXPECT_EQ(ThreadsSeenByAChild(), 32);

    unsetenv("HAM4Q_THREADS");
    WriteProfileString("HAM4Q", "Threads", nullptr);
    ham4q::cli::ApplyThreadSetting(std::nullopt, 2 * ham4q::UsableCores());
    EXPECT_EQ(ThreadsSeenByAChild(), 1);
    WriteProfileString("HAM4Q", "Threads", nullptr);
}

}  // namespace
