// A crew of the group's workers runs job after job: every share of every
// job exactly once, however long its workers spin before they sleep; a
// share's failure comes out of Run on the caller's thread and the crew
// serves the next job; a crew ended between jobs lets the group go.
#include "modules/threads/job_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "modules/threads/row_wavefront.h"

namespace ham4q::hamx::testing {
namespace {

const std::chrono::nanoseconds kSpins[] = {std::chrono::nanoseconds(0), kShortSpin, kLongSpin};

TEST(JobCrew, EveryShareOfEveryJobRunsOnce) {
    for (const auto spin : kSpins)
        for (const std::size_t helpers : {0, 1, 3, 7}) {
            WorkerGroup workers;
            JobCrew crew(workers, helpers, spin);
            ASSERT_EQ(crew.Shares(), helpers + 1);
            std::vector<std::atomic<int>> runs(crew.Shares());
            for (int job = 0; job < 200; ++job) {
                crew.Run([&](std::size_t share) { runs[share].fetch_add(1); });
                // Right after a job, and after a pause long enough for the
                // workers to have gone to sleep.
                if (job % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (std::size_t s = 0; s < runs.size(); ++s)
                EXPECT_EQ(runs[s].load(), 200) << "share " << s << " of " << helpers + 1 << ", spin " << spin.count();
            EXPECT_EQ(workers.ThreadsStarted(), helpers);
        }
}

TEST(JobCrew, FailureOfAShareReachesTheCallerAndTheCrewGoesOn) {
    WorkerGroup workers;
    JobCrew crew(workers, 3, kShortSpin);
    for (const std::size_t failing : {0, 1, 3}) {
        std::atomic<int> ran = 0;
        EXPECT_THROW(crew.Run([&](std::size_t share) {
            ran.fetch_add(1);
            if (share == failing) throw std::bad_alloc();
        }),
                     std::bad_alloc)
            << "share " << failing;
        EXPECT_EQ(ran.load(), 4) << "every share ends before Run throws";
        std::atomic<int> after = 0;
        crew.Run([&](std::size_t) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 4);
    }
}

// The group is the export's: once the crew ends, it takes other jobs.
TEST(JobCrew, EndedCrewLetsTheGroupGo) {
    WorkerGroup workers;
    {
        JobCrew crew(workers, 2, kLongSpin);
        crew.Run([](std::size_t) {});
        EXPECT_TRUE(workers.Launched());
    }
    EXPECT_FALSE(workers.Launched());
    std::atomic<int> ran = 0;
    workers.Run(3, [&](std::size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 3);
    JobCrew again(workers, 2, kShortSpin);
    EXPECT_EQ(workers.ThreadsStarted(), 2u);
}

// A group that cannot have the workers (more than its limit): every share
// on the caller's thread.
TEST(JobCrew, WithoutWorkersEverySharesRunsOnTheCaller) {
    WorkerGroup workers;
    JobCrew crew(workers, WorkerGroup::kMostWorkers + 1, kShortSpin);
    EXPECT_EQ(crew.Shares(), 1u);
    const auto caller = std::this_thread::get_id();
    bool onCaller = false;
    crew.Run([&](std::size_t) { onCaller = std::this_thread::get_id() == caller; });
    EXPECT_TRUE(onCaller);
}

}  // namespace
}  // namespace ham4q::hamx::testing
