// The census pass on several threads, with the same table as on one.
// Delivered rows are gathered into a batch; when it is full (or the last
// row came) the workers try every row of it against the table as it
// stands, and the host's thread takes the tried rows in order.  A row that
// needed a new candidate, or whose answers the new candidates changed, is
// taken again with the plain census row.  When candidates come densely
// (a photo-like picture adds one every few rows) most rows would be taken
// twice: then the batches run on the host's thread alone until a whole
// batch adds no candidate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "ham/census_speculation.h"
#include "ham/colour_engine.h"
#include "plugin/engine_steps.h"

namespace ham4q {

class ParallelCensus {
  public:
    ParallelCensus() = default;
    ParallelCensus(const ParallelCensus&) = delete;
    ParallelCensus& operator=(const ParallelCensus&) = delete;
    // Assigning one that is not running (a new one) stops this one: the
    // export state is reset that way.
    ParallelCensus& operator=(ParallelCensus&&) noexcept {
        Stop();
        return *this;
    }
    ~ParallelCensus() { Stop(); }

    // False when the batch or the workers cannot be had; the census then
    // runs row after row, to the same table.
    bool Start(ColourEngine& engine, const EngineSteps& steps, std::int32_t width, std::int32_t height,
               int threads);
    bool Running() const { return !workers_.empty(); }
    // Joins the workers; harmless when not running.
    void Stop();

    // Where row `row` (rows come in order) goes: 3 x width bytes of red,
    // green, blue triples.  Then Deliver takes it into the census, with
    // the rest of its batch when the batch is full or the row is the last.
    std::uint8_t* SourceFor(std::int32_t row);
    void Deliver(std::int32_t row);

    // Rows tried by the workers and rows taken again, for the tests.
    std::int32_t RowsTried() const { return tried_; }
    std::int32_t RowsTakenAgain() const { return takenAgain_; }

  private:
    struct Row {
        std::vector<std::uint8_t> rgb;
        TriedCensusRow tried;
    };

    void Work();
    // Tries rows of batch `number` until none is left to claim.
    void TryRows(std::uint32_t number);
    void RunBatch(std::int32_t rows);
    void TakeInOrder(std::int32_t rows, bool tried);

    ColourEngine* engine_ = nullptr;
    const EngineSteps* steps_ = nullptr;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::unique_ptr<Row>> batch_;
    std::int32_t batchStart_ = 0;  // the picture row of batch_[0]
    bool alone_ = false;           // the host's thread takes the batches alone
    std::int32_t tried_ = 0, takenAgain_ = 0;

    std::vector<std::thread> workers_;
    std::atomic<std::uint32_t> generation_{0};  // the batch number; changes on Stop too
    std::atomic<std::int32_t> batchRows_{0};
    // (batch number << 32) | the next row to claim: a worker late for a
    // batch cannot claim a row of the next one.
    std::atomic<std::uint64_t> work_{0};
    std::atomic<std::int32_t> rowsDone_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace ham4q
