/*
 * Runs the numbered shares of a job on threads that sleep between jobs. Run and Launch start
 * missing threads through StartWorkers, then Begin publishes the job under the lock and raises
 * generation_. A worker in Work wakes when that number differs from the last it saw, runs its
 * share and lowers running_; WaitForWorkers sleeps until that is zero.
 */
#include "modules/threads/worker_threads.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ham4q {

WorkerGroup::~WorkerGroup() {
    // Only a launched job can still be running here, and its shares must end before launchedShare_
    // goes away.
    if (launched_) WaitForWorkers();
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerGroup::Guarded(std::size_t share) noexcept {
    failures_.Run([&] { (*share_)(share); });
}

void WorkerGroup::Work(std::size_t worker) noexcept {
    std::uint64_t seen = 0;
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        // A thread started after earlier jobs wakes at once, as its seen is 0. Its index is at
        // least the previous job's onWorkers_, so it cannot run an old share.
        if (worker >= onWorkers_) continue;  // not wanted in this job
        const std::size_t share = firstShare_ + worker;
        guard.unlock();
        Guarded(share);
        guard.lock();
        if (--running_ == 0) done_.notify_one();
    }
}

void WorkerGroup::StartWorkers(std::size_t wanted) {
    wanted = std::min(wanted, kMostWorkers);
    if (refused_ || threads_.size() >= wanted) return;
    try {
        threads_.reserve(wanted);
        while (threads_.size() < wanted) threads_.emplace_back(&WorkerGroup::Work, this, threads_.size());
    } catch (...) {
        // Out of threads or of memory for them: the caller takes the rest.
        refused_ = true;
    }
}

void WorkerGroup::Begin(const Share& share, std::size_t first, std::size_t onWorkers) {
    {
        const std::lock_guard guard(lock_);
        share_ = &share;
        firstShare_ = first;
        onWorkers_ = onWorkers;
        running_ = onWorkers;
        failures_.Clear();
        ++generation_;
    }
    if (onWorkers > 0) wake_.notify_all();
}

void WorkerGroup::WaitForWorkers() {
    std::unique_lock guard(lock_);
    done_.wait(guard, [&] { return running_ == 0; });
    share_ = nullptr;
}

void WorkerGroup::Run(std::size_t shares, const Share& share) {
    if (launched_) throw std::logic_error("WorkerGroup::Run while a launched job runs");
    if (shares == 0) return;
    StartWorkers(shares - 1);
    const std::size_t onWorkers = std::min(shares - 1, threads_.size());
    Begin(share, 1, onWorkers);
    Guarded(0);
    // With 4 shares and 2 workers, the workers take shares 1 and 2 and this thread runs 0, then 3.
    for (std::size_t t = onWorkers + 1; t < shares; ++t) Guarded(t);
    WaitForWorkers();
    failures_.Rethrow();
}

bool WorkerGroup::Launch(std::size_t workers, Share share) {
    if (launched_) throw std::logic_error("WorkerGroup::Launch while a launched job runs");
    if (workers == 0 || workers > kMostWorkers) return false;
    StartWorkers(workers);
    if (threads_.size() < workers) return false;
    // Workers call the share through a pointer, so it must live in the group after Launch returns.
    launchedShare_ = std::move(share);
    launched_ = true;
    Begin(launchedShare_, 0, workers);
    return true;
}

void WorkerGroup::Join() {
    if (!launched_) return;
    WaitForWorkers();
    launched_ = false;
    launchedShare_ = nullptr;
    failures_.Rethrow();
}

}  // namespace ham4q
