// Shares of work on threads: each share runs once, and what a share throws
// on a worker thread reaches the caller instead of ending the process; a
// group starts each thread once and keeps it for every Run.
#include "hamx/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace ham4q::hamx {
namespace {

TEST(WorkerThreads, EveryShareRunsOnceAndAFailureReachesTheCaller) {
    struct Case {
        std::size_t shares;
        int failing;  // the share that throws std::bad_alloc; -1: none
    } cases[] = {{0, -1}, {1, -1}, {3, -1}, {8, -1}, {1, 0}, {3, 0}, {3, 2}, {8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shares) + " shares, share " + std::to_string(c.failing) + " failing");
        std::vector<std::atomic<int>> runs(c.shares);
        std::vector<std::thread::id> threads(c.shares);
        auto share = [&](std::size_t t) {
            ++runs[t];
            threads[t] = std::this_thread::get_id();
            if (static_cast<int>(t) == c.failing) throw std::bad_alloc();
        };
        WorkerGroup group;
        if (c.failing >= 0) {
            EXPECT_THROW(group.Run(c.shares, share), std::bad_alloc);
        } else {
            EXPECT_NO_THROW(group.Run(c.shares, share));
        }
        for (std::size_t t = 0; t < c.shares; ++t) EXPECT_EQ(runs[t], 1) << "share " << t;
        if (c.shares > 0) {
            EXPECT_EQ(threads[0], std::this_thread::get_id()) << "share 0 runs on the caller's thread";
        }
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
        int failing;  // -1: none
        std::size_t started;  // the threads started so far
    } cases[] = {{1, -1, 0}, {3, -1, 2}, {2, -1, 2}, {3, 1, 2}, {6, -1, 5}, {6, 4, 5}, {4, -1, 5}, {6, -1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shares) + " shares, share " + std::to_string(c.failing) + " failing");
        std::vector<std::atomic<int>> runs(c.shares);
        std::vector<std::thread::id> threads(c.shares);
        auto share = [&](std::size_t t) {
            ++runs[t];
            threads[t] = std::this_thread::get_id();
            if (static_cast<int>(t) == c.failing) throw std::bad_alloc();
        };
        if (c.failing >= 0) {
            EXPECT_THROW(group.Run(c.shares, share), std::bad_alloc);
        } else {
            EXPECT_NO_THROW(group.Run(c.shares, share));
        }
        EXPECT_EQ(group.ThreadsStarted(), c.started);
        for (std::size_t t = 0; t < c.shares; ++t) {
            EXPECT_EQ(runs[t], 1) << "share " << t;
            if (firstSeen[t] == std::thread::id()) firstSeen[t] = threads[t];
            EXPECT_EQ(threads[t], firstSeen[t]) << "share " << t << " moved to another thread";
        }
        EXPECT_EQ(threads[0], std::this_thread::get_id()) << "share 0 runs on the caller's thread";
    }
}

}  // namespace
}  // namespace ham4q::hamx
