// The census pass on several threads, with the same table as on one.
// Delivered rows are gathered into a batch.  When it is full the workers
// try its rows against the table as it stands, in the background, while
// the host delivers the rows of the next batch into a second one; when
// that one is full too (or the last row came) the tried rows are taken in
// order.  A row that needed a new candidate, or whose answers the new
// candidates changed, is taken again with the plain census row; when that
// adds a candidate, the batch's remaining rows are tried again on the
// workers against the grown table, the host's thread with them, so that
// one late candidate does not make them all be taken again one by one.
// When candidates come densely (a quarter of a batch's rows add one) the
// batches run on the host's thread alone until they come sparsely again.
// The workers are those of the export's group, one job on them from the
// first row to the last.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "modules/classic/driver/engine_steps.h"
#include "modules/classic/engine/census_speculation.h"
#include "modules/classic/engine/colour_engine.h"
#include "modules/threads/sleep_word.h"
#include "modules/threads/worker_threads.h"

namespace ham4q {

class ParallelCensus {
  public:
    ParallelCensus() = default;
    ParallelCensus(const ParallelCensus&) = delete;
    ParallelCensus& operator=(const ParallelCensus&) = delete;
    // Assigning one that is not running (a new one) stops this one and
    // clears its counts: the export state is reset that way.
    ParallelCensus& operator=(ParallelCensus&&) noexcept {
        Stop();
        tried_ = takenAgain_ = retried_ = 0;
        return *this;
    }
    ~ParallelCensus() { Stop(); }

    // Runs the census on `threads` threads: the host's and threads - 1
    // workers of the group.  False when the batches or the workers cannot
    // be had; the census then runs row after row, to the same table.
    bool Start(std::shared_ptr<WorkerGroup> workers, ColourEngine& engine, const EngineSteps& steps, std::int32_t width,
               std::int32_t height, int threads, std::chrono::nanoseconds spin);
    bool Running() const { return workers_ != nullptr; }
    // Cancels a trial in flight and waits for the workers to leave it; the
    // rows not yet taken are dropped.  The group keeps its threads.
    // Harmless when not running.
    void Stop();

    // Where row `row` (rows come in order) goes: 3 x width bytes of red,
    // green, blue triples.  Then Deliver hands it on; the last row's call
    // takes every row into the census.
    std::uint8_t* SourceFor(std::int32_t row);
    void Deliver(std::int32_t row);

    // For the tests: rows tried by the workers as their batch came, rows
    // taken again on the host's thread, and rows tried again after a new
    // candidate.
    std::int32_t RowsTried() const { return tried_; }
    std::int32_t RowsTakenAgain() const { return takenAgain_; }
    std::int32_t RowsRetried() const { return retried_; }

  private:
    struct Row {
        std::vector<std::uint8_t> rgb;
        TriedCensusRow tried;
    };
    struct Batch {
        std::vector<std::unique_ptr<Row>> rows;
        std::int32_t count = 0;  // rows delivered into it
    };

    // A worker's part: trials as they come, until Stop.  Takes nothing
    // that can fail: the batches were taken at Start.
    void Work() noexcept;
    // Hands rows first to batch.count - 1 to the workers; the table must
    // stay as it is until WaitForTrial.
    void LaunchTrial(Batch& batch, std::int32_t first);
    // Tries rows of trial `number` until none is left to claim.
    void TryRows(std::uint32_t number);
    void WaitForTrial();
    // Takes the tried batch in order, trying its rest again after a new
    // candidate.
    void TakeTried(Batch& batch);
    void TakeAlone(Batch& batch);
    // Takes the batch the workers were trying, if there is one.
    void TakePending();

    ColourEngine* engine_ = nullptr;
    const EngineSteps* steps_ = nullptr;
    std::int32_t width_ = 0, height_ = 0;
    int threads_ = 0;
    std::chrono::nanoseconds spin_{};  // before a wait sleeps
    Batch batches_[2];
    Batch* filling_ = nullptr;       // the batch rows are delivered into
    Batch* pending_ = nullptr;       // the batch being tried, not yet taken
    std::int32_t fillingStart_ = 0;  // the picture row of filling_'s row 0
    bool alone_ = false;             // the host's thread takes the batches alone
    std::int32_t tried_ = 0, takenAgain_ = 0, retried_ = 0;

    std::shared_ptr<WorkerGroup> workers_;  // running the workers' part
    SleepWord generation_;                  // the trial number; changes on Stop too
    // The batch of the current trial: written before its number is
    // published, read after a row of it is claimed.
    Batch* trialBatch_ = nullptr;
    // (trial number << 32) | (the end of its rows << 16) | the next row to
    // claim: a worker late for a trial cannot claim a row of the next one.
    std::atomic<std::uint64_t> work_{0};
    SleepWord rowsDone_;
    std::uint32_t trialRows_ = 0;  // host thread only
    bool trialRunning_ = false;    // host thread only
    std::atomic<bool> stop_{false};
};

}  // namespace ham4q
