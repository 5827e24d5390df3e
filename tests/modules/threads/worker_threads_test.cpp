// Shares of work on threads: each share runs once, and what a share throws
// on a worker thread reaches the caller instead of ending the process; a
// group starts each thread once and keeps it for every job, Run or
// Launch; launched shares run all at once, beside the caller.
#include "modules/threads/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "contract/module_settings.h"

namespace ham4q {
namespace {

// Runs the shares on the group, share `failing` throwing std::bad_alloc
// (-1: none), and checks that each ran once, share 0 on the caller's
// thread, and that the failure reached the caller; the thread of each
// share.
std::vector<std::thread::id> RunChecked(WorkerGroup& group, std::size_t shares, int failing) {
    std::vector<std::atomic<int>> runs(shares);
    std::vector<std::thread::id> threads(shares);
    auto share = [&](std::size_t t) {
        ++runs[t];
        threads[t] = std::this_thread::get_id();
        if (static_cast<int>(t) == failing) throw std::bad_alloc();
    };
    if (failing >= 0) {
        EXPECT_THROW(group.Run(shares, share), std::bad_alloc);
    } else {
        EXPECT_NO_THROW(group.Run(shares, share));
    }
    for (std::size_t t = 0; t < shares; ++t) EXPECT_EQ(runs[t], 1) << "share " << t;
    if (shares > 0) {
        EXPECT_EQ(threads[0], std::this_thread::get_id()) << "share 0 runs on the caller's thread";
    }
    return threads;
}

TEST(WorkerThreads, EveryShareRunsOnceAndAFailureReachesTheCaller) {
    struct Case {
        std::size_t shares;
        int failing;  // the share that throws std::bad_alloc; -1: none
    } cases[] = {{0, -1}, {1, -1}, {3, -1}, {8, -1}, {1, 0}, {3, 0}, {3, 2}, {8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shares) + " shares, share " + std::to_string(c.failing) + " failing");
        WorkerGroup group;
        RunChecked(group, c.shares, c.failing);
    }
}

// One group through Runs of different sizes, some failing: a share runs
// on the same worker every time, the group starts only the threads its
// largest Run needs, and a failure leaves it ready for the next Run.
TEST(WorkerThreads, AGroupKeepsItsThreadsFromOneRunToTheNext) {
    WorkerGroup group;
    std::vector<std::thread::id> firstSeen(6);
    struct Case {
        std::size_t shares;
        int failing;          // -1: none
        std::size_t started;  // the threads started so far
    } cases[] = {{1, -1, 0}, {3, -1, 2}, {2, -1, 2}, {3, 1, 2}, {6, -1, 5}, {6, 4, 5}, {4, -1, 5}, {6, -1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shares) + " shares, share " + std::to_string(c.failing) + " failing");
        const auto threads = RunChecked(group, c.shares, c.failing);
        EXPECT_EQ(group.ThreadsStarted(), c.started);
        for (std::size_t t = 0; t < c.shares; ++t) {
            if (firstSeen[t] == std::thread::id()) firstSeen[t] = threads[t];
            EXPECT_EQ(threads[t], firstSeen[t]) << "share " << t << " moved to another thread";
        }
    }
}

// Launched shares that each wait until all of them have begun (a
// wavefront's rows wait for the row above), while the caller's thread goes
// on with work of its own; Join returns once they have ended, carries a
// failure to the caller, and the same workers serve the next Launch and Run.
TEST(WorkerThreads, LaunchedSharesRunAllAtOnceBesideTheCaller) {
    WorkerGroup group;
    std::vector<std::thread::id> firstWorkers;
    struct Case {
        std::size_t workers;
        int failing;  // -1: none
    } cases[] = {{1, -1}, {3, -1}, {5, 2}, {5, -1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, share " + std::to_string(c.failing) + " failing");
        std::atomic<std::size_t> begun = 0;
        std::atomic<bool> callerWent = false;
        std::vector<std::atomic<int>> runs(c.workers);
        std::vector<std::thread::id> threads(c.workers);
        ASSERT_TRUE(group.Launch(c.workers, [&](std::size_t t) {
            ++runs[t];
            threads[t] = std::this_thread::get_id();
            ++begun;
            while (begun.load() < c.workers || !callerWent.load()) std::this_thread::yield();
            if (static_cast<int>(t) == c.failing) throw std::bad_alloc();
        }));
        EXPECT_TRUE(group.Launched());
        callerWent = true;  // the caller runs while the shares wait for it
        if (c.failing >= 0) {
            EXPECT_THROW(group.Join(), std::bad_alloc);
        } else {
            EXPECT_NO_THROW(group.Join());
        }
        EXPECT_FALSE(group.Launched());
        for (std::size_t t = 0; t < c.workers; ++t) {
            EXPECT_EQ(runs[t], 1) << "share " << t;
            EXPECT_NE(threads[t], std::this_thread::get_id()) << "share " << t << " on the caller's thread";
            if (t < firstWorkers.size()) {
                EXPECT_EQ(threads[t], firstWorkers[t]) << "share " << t << " moved to another thread";
            } else {
                firstWorkers.push_back(threads[t]);
            }
        }
        EXPECT_EQ(group.ThreadsStarted(), firstWorkers.size());
        // Run's shares 1 to n - 1 go to the same workers.
        const auto ran = RunChecked(group, 3, -1);
        EXPECT_EQ(ran[1], firstWorkers[0]);
        EXPECT_EQ(group.ThreadsStarted(), std::max<std::size_t>(firstWorkers.size(), 2));
    }
}

// No job of either kind takes more than kMostThreads workers: a Launch of
// more starts none and runs nothing, and a Run of more shares runs the
// rest on the caller's thread after its own.
TEST(WorkerThreads, AGroupKeepsToTheThreadLimitBothModulesShare) {
    const auto most = static_cast<std::size_t>(kMostThreads);
    WorkerGroup group;
    std::atomic<int> launchedRuns = 0;
    EXPECT_FALSE(group.Launch(most + 1, [&](std::size_t) { ++launchedRuns; }));
    EXPECT_FALSE(group.Launched());
    EXPECT_EQ(launchedRuns, 0);
    EXPECT_EQ(group.ThreadsStarted(), 0u);

    const auto threads = RunChecked(group, most + 5, -1);
    EXPECT_EQ(group.ThreadsStarted(), most);
    EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), most + 1)
        << "the limit's workers and the caller";
    for (std::size_t t = most + 1; t < threads.size(); ++t)
        EXPECT_EQ(threads[t], std::this_thread::get_id()) << "share " << t;

    ASSERT_TRUE(group.Launch(most, [&](std::size_t) { ++launchedRuns; }));
    group.Join();
    EXPECT_EQ(launchedRuns, kMostThreads);
    EXPECT_EQ(group.ThreadsStarted(), most);
}

}  // namespace
}  // namespace ham4q
