// Rows coded side by side when each reads part of the row above it, as
// error diffusion does: row r runs on lane r % lanes, lane 0 on the
// caller's thread and the others on workers of the group, and a row waits
// only until the row above has published the part it reads next.
//
// A row that fails stops the rows still waiting for it; the first
// failure is thrown on the caller's thread once every lane has stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "modules/threads/job_crew.h"
#include "modules/threads/sleep_word.h"
#include "modules/threads/worker_threads.h"

namespace ham4q {

// The spin for waits among `threads` threads: long when the machine has a
// free core for each of them now, short otherwise.
std::chrono::nanoseconds SpinFor(int threads);

class RowWavefront {
  public:
    using CodeRow = std::function<void(std::size_t row, std::size_t lane)>;

    // Codes rows 0 to rows - 1 on at most `lanes` lanes; on one lane when
    // the group cannot have the workers. A waiting row spins for `spin`
    // before it sleeps.
    void Run(WorkerGroup& workers, std::size_t rows, std::size_t lanes, const CodeRow& code,
             std::chrono::nanoseconds spin = kShortSpin);
    // The same on a crew's threads, a lane each (at most one a row).
    void Run(JobCrew& crew, std::size_t rows, const CodeRow& code, std::chrono::nanoseconds spin);

    // Row `row` has made `count` units ready for the row below; counts
    // only grow.
    void Publish(std::size_t row, std::size_t count);
    // Returns once row `row` has published more than `unit` units.
    void AwaitAbove(std::size_t row, std::size_t unit);
    // Whether it has, without waiting (false once the rows are abandoned).
    bool HasPublished(std::size_t row, std::size_t unit) const {
        const std::uint32_t seen = rows_[row].published.Load();
        return seen > unit && seen < kAbandonedMark;
    }

  private:
    // What Abandon adds to every row's count: far more than a row has
    // units, so a count at or above it says the rows have been abandoned.
    static constexpr std::uint32_t kAbandonedMark = std::uint32_t{1} << 31;
    struct Abandoned {};
    void Abandon();
    void Sleep(std::size_t row, std::size_t unit);

    // A row's count, on a cache line of its own: the row below reads it
    // while the row beside, on another core, writes its own.
    struct alignas(64) Progress {
        SleepWord published;
        std::uint32_t told = 0;  // the count published, for the publishing thread
    };
    std::size_t rowCount_ = 0;
    std::unique_ptr<Progress[]> rows_;
    std::atomic<bool> abandoned_ = false;
    std::chrono::nanoseconds spin_ = kShortSpin;
};

}  // namespace ham4q
