// Work shared out over a group of threads, in one of two ways:
//
// - Run: independent shares, t of n on a worker, share 0 on the caller's
//   thread, returning when all have ended.  A thread the system cannot
//   give has its share run on the caller's thread after share 0, which
//   gives the same result, since the shares are independent.
// - Launch and Join: shares that may wait for each other (a wavefront of
//   rows, workers that sleep until the caller hands them work), each on a
//   worker of its own, all at once; Launch returns at once and the caller's
//   thread goes on with its own part until Join.
//
// Nothing a share throws (memory that could not be had) escapes its
// thread: the first such exception is thrown again on the caller's thread
// once every share has ended.
//
// A WorkerGroup keeps its threads from one job to the next, so an export
// starts each of them once: a worker is started the first time a job needs
// it, waits between jobs, and is joined when the group ends.  A group has
// at most kMostThreads workers, the limit both modules take their thread
// count to.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "contract/module_settings.h"
#include "modules/threads/first_failure.h"

namespace ham4q {

class WorkerGroup {
  public:
    using Share = std::function<void(std::size_t share)>;
    static constexpr std::size_t kMostWorkers = kMostThreads;

    WorkerGroup() = default;
    // Waits for a launched job to end (its owner has stopped it), then
    // ends the workers.
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Runs shares 0 to shares - 1 and returns when all have ended.
    void Run(std::size_t shares, const Share& share);

    // Starts shares 0 to workers - 1 each on a worker of its own and
    // returns; false, starting none, when the group cannot have that many
    // workers (more than kMostWorkers, or threads the system refuses).
    // Until Join no other job runs on the group.
    bool Launch(std::size_t workers, Share share);
    // Waits for the launched shares to end.  Harmless without a job.
    void Join();
    bool Launched() const { return launched_; }

    // The threads this group has started so far.
    std::size_t ThreadsStarted() const { return threads_.size(); }

  private:
    void Work(std::size_t worker) noexcept;
    void Guarded(std::size_t share) noexcept;
    void StartWorkers(std::size_t wanted);
    // Hands shares first .. first + onWorkers - 1 to workers 0 .. onWorkers - 1.
    void Begin(const Share& share, std::size_t first, std::size_t onWorkers);
    void WaitForWorkers();

    std::vector<std::thread> threads_;
    bool refused_ = false;   // the system gave no more threads
    Share launchedShare_;    // the job Launch started, kept until Join
    bool launched_ = false;  // caller's thread only
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;  // one per job
    bool stopping_ = false;
    const Share* share_ = nullptr;
    std::size_t firstShare_ = 0;  // the share worker 0 runs
    std::size_t onWorkers_ = 0;   // workers wanted in this job
    std::size_t running_ = 0;     // workers still in this job's shares
    FirstFailure failures_;
};

}  // namespace ham4q
