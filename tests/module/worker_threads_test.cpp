// Shares of work on threads: each share runs once, and what a share throws
// on a worker thread reaches the caller instead of ending the process; a
// group starts each thread once and keeps it for every Run.
#include "module/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace ham4q::hamx {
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

}  // namespace
}  // namespace ham4q::hamx
