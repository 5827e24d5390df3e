#include "hamx/row_wavefront.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "module/usable_cores.h"

namespace ham4q::hamx {

namespace {
// What Abandon adds to every row's count: far more than a row has units,
// so a count at or above it says the rows have been abandoned.
constexpr std::uint32_t kAbandonedMark = std::uint32_t{1} << 31;
}  // namespace

std::chrono::nanoseconds SpinFor(int threads) { return FreeUsableCores() >= threads ? kLongSpin : kShortSpin; }

// The count only ever grows, by additions, so no later publication can
// take back the mark Abandon adds.
void RowWavefront::Publish(std::size_t row, std::size_t count) {
    Progress& progress = rows_[row];
    const auto now = static_cast<std::uint32_t>(count);
    if (now <= progress.told) return;
    progress.published.Add(now - progress.told);
    progress.told = now;
}

void RowWavefront::AwaitAbove(std::size_t row, std::size_t unit) {
    const std::uint32_t seen = rows_[row].published.Load();
    if (seen > unit && seen < kAbandonedMark) return;  // the row above is usually ahead
    Sleep(row, unit);
}

// No wake-up is lost: the word sleeps only while it still holds the count
// the waiter saw, every change of it (a publication, or Abandon's mark)
// wakes its sleepers, and the word counts a sleeper before it looks again
// while the changer looks for sleepers after it adds.
void RowWavefront::Sleep(std::size_t row, std::size_t unit) {
    SleepWord& above = rows_[row].published;
    SpinBudget budget(spin_);
    for (;;) {
        const std::uint32_t seen = above.Load();
        if (seen >= kAbandonedMark) throw Abandoned{};
        if (seen > unit) return;
        if (!budget.Spin()) above.SleepWhile(seen);
    }
}

void RowWavefront::Abandon() {
    if (abandoned_.exchange(true)) return;  // the mark goes on once
    for (std::size_t r = 0; r < rowCount_; ++r) rows_[r].published.Add(kAbandonedMark);
}

void RowWavefront::Run(WorkerGroup& workers, std::size_t rows, std::size_t lanes, const CodeRow& code,
                       std::chrono::nanoseconds spin) {
    if (rows == 0) return;
    rowCount_ = rows;
    rows_ = std::make_unique<Progress[]>(rows);
    abandoned_.store(false);
    spin_ = spin;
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
