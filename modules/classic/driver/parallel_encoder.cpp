// The wavefront: worker t encodes rows t, t + n, t + 2n, ... in spans of
// at most a few hundred pixels, each as far as the row above has made the
// error entries under it final.  Progress is published with a release
// store once a span and read with acquire loads, which also orders the
// error entries behind it; a row that has to wait looks again for the
// export's spin, then sleeps on the progress word of the row above (a
// futex), woken when it moves, and a worker without a delivered row does
// the same on a bell of its own that rings only for its rows.  Publishing
// seldom keeps the cache line that holds the progress from moving between
// cores at every pixel.  The rows' results
// do not depend on timing: every entry gets the same shares, and 16-bit
// sums do not depend on their order.
#include "modules/classic/driver/parallel_encoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "format/ilbm/planar_row.h"

namespace ham4q {
namespace {

// Pixels of a span: progress is published this often, or twice as often
// as a row needs for every worker to have a row of its own in flight
// (each row runs about a span behind the row above).
constexpr std::int32_t kSpanPixels = 256;
constexpr std::int32_t kNarrowestSpan = 64;
// A row that finds fewer final entries ahead than this (short of the row's
// end) waits for the next step of the row above rather than encode a sliver.
constexpr std::int32_t kShortestSpan = 32;
// Stored into every progress word by Stop: above any row's progress.
constexpr std::uint32_t kStopped = std::numeric_limits<std::uint32_t>::max();

// Rows and columns are 16-bit counts, so a row and its final entries fit
// one 32-bit word, which a futex can wait on.
std::uint32_t Progress(std::int32_t row, std::int32_t entries) {
    return static_cast<std::uint32_t>(row) << 16 | static_cast<std::uint32_t>(entries);
}

}  // namespace

bool ParallelEncoder::Start(std::shared_ptr<WorkerGroup> workers, const ColourEngine& engine, EncodeSpanStep encodeSpan,
                            const Picture& picture, int threads, std::chrono::nanoseconds spin) {
    Stop();
    engine_ = &engine;
    encodeSpan_ = encodeSpan;
    picture_ = picture;
    delivered_.store(0);
    stop_.store(false);
    written_ = 0;
    spin_ = spin;
    spanPixels_ = std::clamp(picture.width / (2 * threads), kNarrowestSpan, kSpanPixels);
    try {
        // Room for every worker's row and as many again delivered ahead.
        const auto length = static_cast<std::size_t>(2 * threads + 2);
        for (std::size_t i = 0; i < length; ++i) {
            auto slot = std::make_unique<Slot>();
            slot->rgb.assign(3 * static_cast<std::size_t>(picture.width), 0);
            slot->codes.assign(8 * static_cast<std::size_t>(picture.planeRowBytes), 0);
            slot->planar.assign(static_cast<std::size_t>(picture.rowBytes), 0);
            slots_.push_back(std::move(slot));
        }
        for (int t = 0; t < threads; ++t) bells_.push_back(std::make_unique<Bell>());
        if (workers && workers->Launch(static_cast<std::size_t>(threads),
                                       [this, threads](std::size_t t) { Work(static_cast<int>(t), threads); }))
            workers_ = std::move(workers);
    } catch (const std::exception&) {
        // Out of memory: the workers never start.
    }
    if (workers_ == nullptr) {
        Stop();
        return false;
    }
    ringLength_ = static_cast<std::int32_t>(slots_.size());
    return true;
}

void ParallelEncoder::Stop() {
    stop_.store(true);
    for (const auto& bell : bells_) bell->rings.Add(1);
    for (const auto& slot : slots_) slot->progress.Store(kStopped);
    if (workers_ != nullptr) workers_->Join();
    workers_.reset();
    bells_.clear();
    slots_.clear();
}

void ParallelEncoder::Work(int first, int step) noexcept {
    Bell& bell = *bells_[static_cast<std::size_t>(first)];
    for (std::int32_t row = first; row < picture_.height; row += step) {
        (void)AwaitWord(bell.rings, spin_, [&](std::uint32_t) {
            return stop_.load(std::memory_order_acquire) || delivered_.load(std::memory_order_acquire) > row;
        });
        if (stop_.load(std::memory_order_acquire) || !EncodeOneRow(row)) return;
    }
}

std::int32_t ParallelEncoder::EntriesAbove(std::int32_t row, std::int32_t least) {
    const std::int32_t width = picture_.width;
    if (row == 0) return width;
    const std::int32_t above = row - 1;
    Slot& slot = SlotOf(above);
    // The slot may already hold a later row: then the row above is done.
    const std::uint32_t wanted = Progress(above, least);
    const std::uint32_t progress = AwaitWord(slot.progress, spin_, [&](std::uint32_t now) {
        return now >= wanted || stop_.load(std::memory_order_relaxed);
    });
    if (stop_.load(std::memory_order_relaxed)) return -1;
    if (progress >= Progress(row, 0)) return width;
    return static_cast<std::int32_t>(progress & 0xFFFF);
}

bool ParallelEncoder::EncodeOneRow(std::int32_t row) {
    Slot& slot = SlotOf(row);
    const std::int32_t width = picture_.width;
    EncodingRow encoding;
    encoding.rgb = slot.rgb.data();
    encoding.errRed = picture_.errRed;
    encoding.errGreen = picture_.errGreen;
    encoding.errBlue = picture_.errBlue;
    encoding.codes = slot.codes.data();
    encoding.width = width;
    slot.progress.Store(Progress(row, 0));
    while (encoding.next < width) {
        // Pixels up to end - 1 read the entries up to end - 1 of the row above.
        const std::int32_t ready = EntriesAbove(row, std::min(encoding.next + kShortestSpan, width));
        if (ready < 0) return false;
        const std::int32_t end = std::min({ready, encoding.next + spanPixels_, width});
        encodeSpan_(*engine_, encoding, end);
        slot.progress.Store(Progress(row, FinalEntries(encoding)));  // wakes the row below if it sleeps
    }
    PackPlanes(slot.codes.data(), picture_.planeRowBytes, 6, picture_.planeStride, slot.planar.data());
    slot.packed.Store(static_cast<std::uint32_t>(row + 1));  // wakes the host's thread if it sleeps
    return true;
}

std::uint8_t* ParallelEncoder::SourceFor(std::int32_t row) { return SlotOf(row).rgb.data(); }

void ParallelEncoder::Deliver(std::int32_t row) {
    delivered_.store(row + 1, std::memory_order_release);
    bells_[static_cast<std::size_t>(row) % bells_.size()]->rings.Add(1);
}

// Writes row written_ if it is finished, or waits for it; `wrote` tells
// whether a row went out.
bool ParallelEncoder::WriteNext(bool wait, const RowWriter& write, bool& wrote) {
    wrote = false;
    Slot& slot = SlotOf(written_);
    const auto packed = [this](std::uint32_t rows) { return rows > static_cast<std::uint32_t>(written_); };
    if (!packed(slot.packed.Load())) {
        if (!wait) return true;
        (void)AwaitWord(slot.packed, spin_, packed);
    }
    ++written_;
    wrote = true;
    return write(slot.planar.data());
}

bool ParallelEncoder::MakeRoomFor(std::int32_t row, const RowWriter& write) {
    const std::int32_t length = RingLength();
    while (written_ <= row - length) {
        bool wrote = false;
        if (!WriteNext(true, write, wrote)) return false;
    }
    return true;
}

bool ParallelEncoder::WriteFinished(bool all, const RowWriter& write) {
    while (written_ < delivered_.load(std::memory_order_relaxed)) {
        bool wrote = false;
        if (!WriteNext(all, write, wrote)) return false;
        if (!wrote) break;
    }
    return true;
}

}  // namespace ham4q
