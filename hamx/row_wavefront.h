// Rows coded side by side when each reads part of the row above it, as
// error diffusion does: row r runs on lane r % lanes, lane 0 on the
// caller's thread and the others on workers of the group, and a row waits
// only until the row above has published the part it reads next.
//
// A row that fails stops the rows still waiting for it; the first
// failure is thrown on the caller's thread once every lane has stopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "module/worker_threads.h"

namespace ham4q::hamx {

class RowWavefront {
  public:
    using CodeRow = std::function<void(std::size_t row, std::size_t lane)>;

    // Codes rows 0 to rows - 1 on at most `lanes` lanes; on one lane when
    // the group cannot have the workers.
    void Run(WorkerGroup& workers, std::size_t rows, std::size_t lanes, const CodeRow& code);

    // Row `row` has made `count` units ready for the row below; counts
    // only grow.
    void Publish(std::size_t row, std::size_t count);
    // Returns once row `row` has published more than `unit` units.
    void AwaitAbove(std::size_t row, std::size_t unit);

  private:
    struct Abandoned {};
    void Abandon();

    bool Ready(std::size_t row, std::size_t unit) const {
        return rows_[row].published.load() > unit || abandoned_.load();
    }

    // A row's count, and the rows below it that sleep until it grows.
    struct Progress {
        std::atomic<std::size_t> published = 0;
        std::atomic<int> sleepers = 0;
        std::condition_variable grown;
    };
    std::size_t rowCount_ = 0;
    std::unique_ptr<Progress[]> rows_;
    std::atomic<bool> abandoned_ = false;
    std::mutex lock_;  // held to sleep, and to wake the sleepers
};

}  // namespace ham4q::hamx
