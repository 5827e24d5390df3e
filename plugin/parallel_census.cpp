// The workers wait for a batch (generation_ changes), take its rows by an
// atomic counter, the host's thread with them, and count the rows done;
// the host waits for the count and then takes the rows in order.  While a
// batch runs nobody changes the table, so the tried rows read it freely.
#include "plugin/parallel_census.h"

#include <algorithm>
#include <exception>

namespace ham4q {
namespace {

// A batch holds rows for every worker several times over, within about
// 2 MB of rows and answers.
constexpr std::size_t kBatchBytes = 2u << 20;
constexpr int kRowsPerWorker = 8;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

bool ParallelCensus::Start(ColourEngine& engine, const EngineSteps& steps, std::int32_t width,
                           std::int32_t height, int threads) {
    Stop();
    engine_ = &engine;
    steps_ = &steps;
    width_ = width;
    height_ = height;
    batchStart_ = 0;
    alone_ = false;
    tried_ = takenAgain_ = 0;
    stop_.store(false);
    const std::size_t rowBytes = 7 * static_cast<std::size_t>(width);  // triples and answers
    const auto fit = static_cast<std::int32_t>(std::max<std::size_t>(1, kBatchBytes / rowBytes));
    const std::int32_t rows = std::min({kRowsPerWorker * threads, std::max(2 * threads, fit), height});
    try {
        for (std::int32_t i = 0; i < rows; ++i) {
            auto row = std::make_unique<Row>();
            row->rgb.assign(3 * static_cast<std::size_t>(width), 0);
            row->tried.answers.reserve(static_cast<std::size_t>(width));
            batch_.push_back(std::move(row));
        }
        // The host's thread is one of the threads.
        workers_.reserve(static_cast<std::size_t>(threads - 1));
        for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
        Stop();
        return false;
    }
    if (workers_.empty()) {
        Stop();
        return false;
    }
    return true;
}

void ParallelCensus::Stop() {
    stop_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    batch_.clear();
}

std::uint8_t* ParallelCensus::SourceFor(std::int32_t row) {
    return batch_[static_cast<std::size_t>(row - batchStart_)]->rgb.data();
}

void ParallelCensus::Deliver(std::int32_t row) {
    const std::int32_t rows = row + 1 - batchStart_;
    if (rows < static_cast<std::int32_t>(batch_.size()) && row + 1 < height_) return;
    RunBatch(rows);
    batchStart_ = row + 1;
}

void ParallelCensus::Work() {
    // The stop is looked at after the number is read: a worker that starts
    // only after Stop must not wait for a change that has already come.
    std::uint32_t seen = generation_.load(std::memory_order_acquire);
    for (;;) {
        if (stop_.load(std::memory_order_acquire)) return;
        generation_.wait(seen, std::memory_order_acquire);
        seen = generation_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_acquire)) return;
        TryRows(seen);
    }
}

void ParallelCensus::TryRows(std::uint32_t number) {
    std::uint64_t work = work_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(work >> 32) != number) return;
        const auto i = static_cast<std::int32_t>(work & 0xFFFFFFFFu);
        if (i >= batchRows_.load(std::memory_order_relaxed)) return;
        if (!work_.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        Row& row = *batch_[static_cast<std::size_t>(i)];
        steps_->tryCensusRow(*engine_, row.rgb.data(), width_, row.tried);
        rowsDone_.fetch_add(1, std::memory_order_release);
        work = work_.load(std::memory_order_acquire);
    }
}

void ParallelCensus::RunBatch(std::int32_t rows) {
    if (alone_) {
        const std::uint32_t before = engine_->candTotal;
        TakeInOrder(rows, false);
        // Candidates have stopped coming: try the rows again.
        alone_ = engine_->candTotal != before;
        return;
    }
    steps_->readyCandidatesForTrial(*engine_);
    const std::uint32_t number = generation_.load(std::memory_order_relaxed) + 1;
    batchRows_.store(rows, std::memory_order_relaxed);
    rowsDone_.store(0, std::memory_order_relaxed);
    work_.store(static_cast<std::uint64_t>(number) << 32, std::memory_order_release);
    generation_.store(number, std::memory_order_release);
    generation_.notify_all();
    TryRows(number);
    while (rowsDone_.load(std::memory_order_acquire) < rows) Pause();
    tried_ += rows;
    const std::int32_t againBefore = takenAgain_;
    TakeInOrder(rows, true);
    // More than a quarter taken twice: candidates come densely.
    alone_ = 4 * (takenAgain_ - againBefore) > rows;
}

void ParallelCensus::TakeInOrder(std::int32_t rows, bool tried) {
    for (std::int32_t i = 0; i < rows; ++i) {
        Row& row = *batch_[static_cast<std::size_t>(i)];
        if (tried && steps_->takeTriedCensusRow(*engine_, row.tried)) continue;
        if (tried) ++takenAgain_;
        steps_->censusRow(*engine_, row.rgb.data(), width_);
    }
}

}  // namespace ham4q
