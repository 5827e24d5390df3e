/*
 * Run publishes a job under lock_ and raises generation_, which releases the waiting workers; the
 * caller then runs its own shares and sleeps until running_ falls to zero. Calls to Run must not
 * overlap, as they share one set of job fields.
 */
#include "module/worker_threads.h"

#include <algorithm>
#include <utility>

namespace ham4q::hamx {

WorkerGroup::~WorkerGroup() {
    {
        // Set under the lock, so a worker between testing the condition and sleeping cannot miss
        // the wake-up.
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerGroup::Guarded(std::size_t share) noexcept {
    try {
        (*share_)(share);
    } catch (...) {
        const std::lock_guard guard(lock_);
        if (!failure_) failure_ = std::current_exception();
    }
}

void WorkerGroup::Work(std::size_t worker) noexcept {
    // A worker started after earlier Runs may wake at once for the last one, but its index lies
    // beyond that Run's shares_, so it skips it.
    std::uint64_t seen = 0;
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        if (worker + 1 >= shares_) continue;  // not wanted in this Run
        guard.unlock();
        Guarded(worker + 1);
        guard.lock();
        if (--running_ == 0) done_.notify_one();
    }
}

void WorkerGroup::StartWorkers(std::size_t wanted) {
    if (refused_ || threads_.size() >= wanted) return;
    try {
        threads_.reserve(wanted);
        while (threads_.size() < wanted) threads_.emplace_back(&WorkerGroup::Work, this, threads_.size());
    } catch (...) {
        // Out of threads or of memory for them: the caller takes the rest.
        refused_ = true;
    }
}

void WorkerGroup::Run(std::size_t shares, const Share& share) {
    if (shares == 0) return;
    StartWorkers(shares - 1);
    const std::size_t onWorkers = std::min(shares - 1, threads_.size());
    {
        const std::lock_guard guard(lock_);
        share_ = &share;
        shares_ = onWorkers + 1;
        running_ = onWorkers;
        failure_ = nullptr;
        ++generation_;
    }
    if (onWorkers > 0) wake_.notify_all();
    Guarded(0);
    // With 5 shares and 2 workers, the workers run 1 and 2, the caller 0, 3 and 4.
    for (std::size_t t = onWorkers + 1; t < shares; ++t) Guarded(t);
    std::unique_lock guard(lock_);
    // Workers call through the caller's reference, so Run cannot return earlier.
    done_.wait(guard, [&] { return running_ == 0; });
    share_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace ham4q::hamx
