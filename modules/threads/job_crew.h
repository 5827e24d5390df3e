// Workers of the export's group held for a run of short jobs: the palette
// search's scores, the encoder's batches of rows. A job handed to the
// group wakes its workers through a condition variable, one after the
// other (about half a millisecond for fourteen on a virtual machine); a
// crew's workers instead look at a futex word, spinning for a while
// before they sleep on it, so a job that follows soon after the last
// starts at once, and one that follows later wakes every worker with one
// call.
//
// A job runs share 0 on the caller's thread and shares 1 to helpers on
// the crew's workers; Run returns once all have ended, and throws the
// first failure of a share there. With no helpers (or when the group
// cannot have the workers) every share runs on the caller's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "modules/threads/first_failure.h"
#include "modules/threads/sleep_word.h"
#include "modules/threads/worker_threads.h"

namespace ham4q {

class JobCrew {
  public:
    using Share = std::function<void(std::size_t share)>;

    // Holds `helpers` workers of the group until the crew ends; a worker
    // waiting for the next job spins for `spin` before it sleeps.
    JobCrew(WorkerGroup& workers, std::size_t helpers, std::chrono::nanoseconds spin);
    ~JobCrew();
    JobCrew(const JobCrew&) = delete;
    JobCrew& operator=(const JobCrew&) = delete;

    // The threads a job has: the caller's and the helpers'.
    std::size_t Shares() const { return helpers_ + 1; }
    // Runs shares 0 to Shares() - 1 and returns when all have ended.
    void Run(const Share& share);

  private:
    void Help(std::size_t helper);
    void Guarded(std::size_t share) noexcept;
    // Spins, then sleeps, until the word is no longer `seen`.
    void AwaitChange(SleepWord& word, std::uint32_t seen) const;

    WorkerGroup& workers_;
    std::size_t helpers_ = 0;
    std::chrono::nanoseconds spin_;
    const Share* share_ = nullptr;  // the job running, set before `jobs_` counts it
    bool stopping_ = false;         // set before the last count of `jobs_`
    SleepWord jobs_;                // jobs handed out (and one more to stop)
    SleepWord ended_;               // shares ended on the helpers, over all jobs
    FirstFailure failures_;
};

}  // namespace ham4q
