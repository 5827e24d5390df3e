// The workers wait for a trial (generation_ changes), take its rows by an
// atomic counter and count the rows done; the host waits for the count
// before it takes the rows in order.  While a trial runs nobody changes
// the table, so the tried rows read it freely.
#include "modules/classic/driver/parallel_census.h"

#include <algorithm>
#include <exception>

namespace ham4q {
namespace {

// A batch holds rows for every worker several times over, within about
// 1 MB of rows and answers (two batches are held).
constexpr std::size_t kBatchBytes = 1u << 20;
constexpr int kRowsPerWorker = 8;

// Rows of a batch that add candidates beyond which the next batch runs on
// the host's thread alone: each would send the rest of the batch to the
// workers again.
constexpr int kDenseShare = 4;  // one row in four

std::uint64_t WorkWord(std::uint32_t number, std::int32_t end, std::int32_t next) {
    return static_cast<std::uint64_t>(number) << 32 | static_cast<std::uint64_t>(end) << 16 |
           static_cast<std::uint64_t>(next);
}

}  // namespace

bool ParallelCensus::Start(std::shared_ptr<WorkerGroup> workers, ColourEngine& engine, const EngineSteps& steps,
                           std::int32_t width, std::int32_t height, int threads, std::chrono::nanoseconds spin) {
    Stop();
    engine_ = &engine;
    steps_ = &steps;
    width_ = width;
    height_ = height;
    threads_ = threads;
    spin_ = spin;
    filling_ = &batches_[0];
    pending_ = nullptr;
    fillingStart_ = 0;
    alone_ = false;
    trialRunning_ = false;
    tried_ = takenAgain_ = retried_ = 0;
    stop_.store(false);
    const std::size_t rowBytes = 7 * static_cast<std::size_t>(width);  // triples and answers
    const auto fit = static_cast<std::int32_t>(std::max<std::size_t>(1, kBatchBytes / rowBytes));
    const std::int32_t rows = std::min({kRowsPerWorker * threads, std::max(2 * threads, fit), height});
    try {
        for (Batch& batch : batches_) {
            batch.count = 0;
            for (std::int32_t i = 0; i < rows; ++i) {
                auto row = std::make_unique<Row>();
                row->rgb.assign(3 * static_cast<std::size_t>(width), 0);
                row->tried.answers.reserve(static_cast<std::size_t>(width));
                batch.rows.push_back(std::move(row));
            }
        }
        // The host's thread is one of the threads: it delivers the rows
        // while the workers try, and tries with them when it waits.
        if (workers && threads > 1 &&
            workers->Launch(static_cast<std::size_t>(threads - 1), [this](std::size_t) { Work(); }))
            workers_ = std::move(workers);
    } catch (const std::exception&) {
        // Out of memory: the workers never start.
    }
    if (workers_ == nullptr) {
        Stop();
        return false;
    }
    return true;
}

void ParallelCensus::Stop() {
    stop_.store(true);
    generation_.Add(1);
    if (workers_ != nullptr) workers_->Join();
    workers_.reset();
    for (Batch& batch : batches_) {
        batch.rows.clear();
        batch.count = 0;
    }
    filling_ = pending_ = nullptr;
    trialRunning_ = false;
}

std::uint8_t* ParallelCensus::SourceFor(std::int32_t row) {
    return filling_->rows[static_cast<std::size_t>(row - fillingStart_)]->rgb.data();
}

void ParallelCensus::Deliver(std::int32_t row) {
    Batch& batch = *filling_;
    batch.count = row + 1 - fillingStart_;
    const bool last = row + 1 >= height_;
    if (batch.count < static_cast<std::int32_t>(batch.rows.size()) && !last) return;
    fillingStart_ = row + 1;
    // The batch before this one comes first: the table grows in row order.
    TakePending();
    if (alone_) {
        TakeAlone(batch);
        return;
    }
    LaunchTrial(batch, 0);
    tried_ += batch.count;
    pending_ = &batch;
    filling_ = &batches_[&batch == &batches_[0] ? 1 : 0];
    if (last) TakePending();
}

void ParallelCensus::Work() noexcept {
    // The stop is looked at after the number is read: a worker that starts
    // only after Stop must not wait for a change that has already come.
    std::uint32_t seen = generation_.Load();
    for (;;) {
        if (stop_.load(std::memory_order_acquire)) return;
        seen = AwaitWord(generation_, spin_, [seen](std::uint32_t now) { return now != seen; });
        if (stop_.load(std::memory_order_acquire)) return;
        TryRows(seen);
    }
}

void ParallelCensus::LaunchTrial(Batch& batch, std::int32_t first) {
    steps_->readyCandidatesForTrial(*engine_);
    const std::uint32_t number = generation_.Load() + 1;
    trialBatch_ = &batch;
    trialRows_ = static_cast<std::uint32_t>(batch.count - first);
    rowsDone_.Store(0);
    work_.store(WorkWord(number, batch.count, first), std::memory_order_release);
    generation_.Store(number);
    trialRunning_ = true;
}

void ParallelCensus::TryRows(std::uint32_t number) {
    std::uint64_t work = work_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(work >> 32) != number || stop_.load(std::memory_order_relaxed)) return;
        const auto end = static_cast<std::int32_t>(work >> 16 & 0xFFFF);
        const auto i = static_cast<std::int32_t>(work & 0xFFFF);
        if (i >= end) return;
        if (!work_.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // Claimed: the host waits for this row before it changes the trial.
        Row& row = *trialBatch_->rows[static_cast<std::size_t>(i)];
        steps_->tryCensusRow(*engine_, row.rgb.data(), width_, row.tried);
        rowsDone_.Add(1);  // wakes the host if it sleeps
        work = work_.load(std::memory_order_acquire);
    }
}

void ParallelCensus::WaitForTrial() {
    if (!trialRunning_) return;
    TryRows(generation_.Load());
    (void)AwaitWord(rowsDone_, spin_, [this](std::uint32_t done) { return done >= trialRows_; });
    trialRunning_ = false;
}

void ParallelCensus::TakePending() {
    if (pending_ == nullptr) return;
    WaitForTrial();
    TakeTried(*pending_);
    pending_->count = 0;
    pending_ = nullptr;
}

void ParallelCensus::TakeTried(Batch& batch) {
    // Each retry costs the rest of the batch over the threads; a few per
    // batch keep the worst case near taking the rows one by one.
    int retriesLeft = std::max(1, threads_ / 2);
    std::int32_t adding = 0;
    for (std::int32_t i = 0; i < batch.count; ++i) {
        Row& row = *batch.rows[static_cast<std::size_t>(i)];
        if (steps_->takeTriedCensusRow(*engine_, row.tried)) continue;
        ++takenAgain_;
        const std::uint32_t before = engine_->candTotal;
        steps_->censusRow(*engine_, row.rgb.data(), width_);
        if (engine_->candTotal == before) continue;
        ++adding;
        // The rows after it were tried against a table without the new
        // candidates: most of them would be taken again.
        const std::int32_t rest = batch.count - (i + 1);
        if (rest < threads_ || retriesLeft == 0) continue;
        --retriesLeft;
        LaunchTrial(batch, i + 1);
        retried_ += rest;
        WaitForTrial();
    }
    alone_ = kDenseShare * adding > batch.count;
}

void ParallelCensus::TakeAlone(Batch& batch) {
    std::int32_t adding = 0;
    for (std::int32_t i = 0; i < batch.count; ++i) {
        const std::uint32_t before = engine_->candTotal;
        steps_->censusRow(*engine_, batch.rows[static_cast<std::size_t>(i)]->rgb.data(), width_);
        if (engine_->candTotal != before) ++adding;
    }
    // Candidates have become sparse: the rows are tried again.
    alone_ = kDenseShare * adding > batch.count;
    batch.count = 0;
}

}  // namespace ham4q
