#include "modules/threads/row_wavefront.h"

#include <algorithm>
#include <cstdint>

#include "modules/threads/usable_cores.h"

namespace ham4q {

std::chrono::nanoseconds SpinFor(int threads) { return SpinBeforeSleeping(threads, FreeUsableCores()); }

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
    if (!HasPublished(row, unit)) Sleep(row, unit);  // the row above is usually ahead
}

// Abandon's mark is a change of the word too, so it wakes the sleepers.
void RowWavefront::Sleep(std::size_t row, std::size_t unit) {
    const auto arrived = [unit](std::uint32_t count) { return count >= kAbandonedMark || count > unit; };
    const std::uint32_t seen = AwaitWord(rows_[row].published, spin_, arrived);
    if (seen >= kAbandonedMark) throw Abandoned{};
}

void RowWavefront::Abandon() {
    if (abandoned_.exchange(true)) return;  // the mark goes on once
    for (std::size_t r = 0; r < rowCount_; ++r) rows_[r].published.Add(kAbandonedMark);
}

void RowWavefront::Run(WorkerGroup& workers, std::size_t rows, std::size_t lanes, const CodeRow& code,
                       std::chrono::nanoseconds spin) {
    JobCrew crew(workers, std::clamp<std::size_t>(lanes, 1, std::max<std::size_t>(rows, 1)) - 1, spin);
    Run(crew, rows, code, spin);
}

void RowWavefront::Run(JobCrew& crew, std::size_t rows, const CodeRow& code, std::chrono::nanoseconds spin) {
    if (rows == 0) return;
    rowCount_ = rows;
    rows_ = std::make_unique<Progress[]>(rows);
    abandoned_.store(false);
    spin_ = spin;
    const std::size_t lanes = std::min(rows, crew.Shares());
    if (lanes == 1) {
        // Every row on this thread, in order: none waits.
        for (std::size_t r = 0; r < rows; ++r) code(r, 0);
        return;
    }
    crew.Run([&](std::size_t l) {
        try {
            for (std::size_t r = l; r < rows && !abandoned_.load(); r += lanes) code(r, l);
        } catch (const Abandoned&) {
            // A row above failed; its failure is the one reported.
        } catch (...) {
            Abandon();
            throw;
        }
    });
}

}  // namespace ham4q
