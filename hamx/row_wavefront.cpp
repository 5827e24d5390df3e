#include "hamx/row_wavefront.h"

#include <algorithm>
#include <exception>

namespace ham4q::hamx {

// The count, the flag and the sleepers are sequentially consistent: a
// publisher that sees no sleeper published before the sleeper looked again
// under the lock, so no wake-up is lost.
void RowWavefront::Publish(std::size_t row, std::size_t count) {
    Progress& progress = rows_[row];
    progress.published.store(count);
    if (progress.sleepers.load() > 0) {
        const std::lock_guard guard(lock_);
        progress.grown.notify_all();
    }
}

void RowWavefront::AwaitAbove(std::size_t row, std::size_t unit) {
    // The row above is often just ahead: a short spin before sleeping.
    constexpr int kSpins = 2000;
    int spins = 0;
    while (spins < kSpins && !Ready(row, unit)) ++spins;
    if (!Ready(row, unit)) {
        Progress& progress = rows_[row];
        std::unique_lock guard(lock_);
        progress.sleepers.fetch_add(1);
        progress.grown.wait(guard, [&] { return Ready(row, unit); });
        progress.sleepers.fetch_sub(1);
    }
    if (abandoned_.load()) throw Abandoned{};
}

void RowWavefront::Abandon() {
    abandoned_.store(true);
    const std::lock_guard guard(lock_);
    for (std::size_t r = 0; r < rowCount_; ++r) rows_[r].grown.notify_all();
}

void RowWavefront::Run(WorkerGroup& workers, std::size_t rows, std::size_t lanes, const CodeRow& code) {
    if (rows == 0) return;
    rowCount_ = rows;
    rows_ = std::make_unique<Progress[]>(rows);
    abandoned_.store(false);
    lanes = std::clamp<std::size_t>(lanes, 1, rows);
    auto lane = [&, lanes](std::size_t l) {
        try {
            for (std::size_t r = l; r < rows && !abandoned_.load(); r += lanes) code(r, l);
        } catch (const Abandoned&) {
            // A row above failed; its failure is the one reported.
        } catch (...) {
            Abandon();
            throw;
        }
    };
    const bool launched = lanes > 1 && workers.Launch(lanes - 1, [&](std::size_t worker) { lane(worker + 1); });
    std::exception_ptr failure;
    try {
        if (launched) {
            lane(0);
        } else {
            // Every row on this thread, in order: none waits.
            for (std::size_t r = 0; r < rows; ++r) code(r, 0);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (launched) workers.Join();  // throws a worker's failure
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ham4q::hamx
