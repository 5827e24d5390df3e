// Work shared out over a group of threads: share t of n runs on a worker,
// share 0 on the caller's.  Nothing a share throws (memory that could not
// be had) escapes its thread: the first such exception is thrown again on
// the caller's thread once every share has ended.  A thread the system
// cannot give has its share run on the caller's thread after share 0,
// which gives the same result, since the shares are independent.
//
// A WorkerGroup keeps its threads from one Run to the next, so an export
// starts each of them once: a worker is started the first time a Run needs
// it, waits between Runs, and is joined when the group ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ham4q::hamx {

class WorkerGroup {
  public:
    using Share = std::function<void(std::size_t share)>;

    WorkerGroup() = default;
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Runs shares 0 to shares - 1 and returns when all have ended.
    void Run(std::size_t shares, const Share& share);
    // The threads this group has started so far.
    std::size_t ThreadsStarted() const { return threads_.size(); }

  private:
    void Work(std::size_t worker) noexcept;
    void Guarded(std::size_t share) noexcept;
    void StartWorkers(std::size_t wanted);

    std::vector<std::thread> threads_;  // worker w runs share w + 1
    bool refused_ = false;             // the system gave no more threads
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;  // one per Run
    bool stopping_ = false;
    const Share* share_ = nullptr;
    std::size_t shares_ = 0;
    std::size_t running_ = 0;  // workers still in this Run's shares
    std::exception_ptr failure_;
};

}  // namespace ham4q::hamx
