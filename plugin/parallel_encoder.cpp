// The wavefront: worker t encodes rows t, t + n, t + 2n, ... in spans of a
// few dozen pixels, and before each span waits until the row above has
// made the error entries under it final.  Progress is published with a
// release store and read with acquire loads, which also orders the error
// entries behind it.  The rows' results do not depend on timing: every
// entry gets the same shares, and 16-bit sums do not depend on their order.
#include "plugin/parallel_encoder.h"

#include <cstring>
#include <exception>

#include "ilbm/planar_row.h"

namespace ham4q {
namespace {

constexpr std::int32_t kSpanPixels = 48;  // progress is published this often
constexpr int kSpinsBeforeYield = 256;

std::int64_t Progress(std::int32_t row, std::int32_t entries) {
    return static_cast<std::int64_t>(row) << 32 | static_cast<std::uint32_t>(entries);
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

bool ParallelEncoder::Start(const ColourEngine& engine, EncodeSpanStep encodeSpan, const Picture& picture,
                            int threads) {
    Stop();
    engine_ = &engine;
    encodeSpan_ = encodeSpan;
    picture_ = picture;
    delivered_.store(0);
    stop_.store(false);
    written_ = 0;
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
        workers_.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t) workers_.emplace_back([this, t, threads] { Work(t, threads); });
    } catch (const std::exception&) {
        // Out of memory or of threads: the workers started so far go.
        Stop();
        return false;
    }
    ringLength_ = static_cast<std::int32_t>(slots_.size());
    return true;
}

void ParallelEncoder::Stop() {
    stop_.store(true);
    wakeups_.fetch_add(1);
    wakeups_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    slots_.clear();
}

void ParallelEncoder::Work(int first, int step) {
    for (std::int32_t row = first; row < picture_.height; row += step) {
        for (;;) {
            const std::uint32_t seen = wakeups_.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_acquire)) return;
            if (delivered_.load(std::memory_order_acquire) > row) break;
            wakeups_.wait(seen, std::memory_order_acquire);
        }
        if (!EncodeOneRow(row)) return;
    }
}

bool ParallelEncoder::WaitForRowAbove(std::int32_t row, std::int32_t entries) {
    if (row == 0) return true;
    const std::int32_t above = row - 1;
    const Slot& slot = SlotOf(above);
    // The slot may already hold a later row: then the row above is done.
    const std::int64_t wanted = Progress(above, entries);
    for (int spins = 0;; ++spins) {
        if (slot.progress.load(std::memory_order_acquire) >= wanted) return true;
        if (stop_.load(std::memory_order_relaxed)) return false;
        if (spins < kSpinsBeforeYield)
            Pause();
        else
            std::this_thread::yield();
    }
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
    slot.progress.store(Progress(row, 0), std::memory_order_release);
    while (encoding.next < width) {
        const std::int32_t end = encoding.next + kSpanPixels < width ? encoding.next + kSpanPixels : width;
        // Pixels up to end - 1 read the entries up to end - 1 of the row above.
        if (!WaitForRowAbove(row, end)) return false;
        encodeSpan_(*engine_, encoding, end);
        slot.progress.store(Progress(row, FinalEntries(encoding)), std::memory_order_release);
    }
    PackPlanes(slot.codes.data(), picture_.planeRowBytes, 6, picture_.planeStride, slot.planar.data());
    slot.packedRow.store(row, std::memory_order_release);
    slot.packedRow.notify_all();
    return true;
}

std::uint8_t* ParallelEncoder::SourceFor(std::int32_t row) { return SlotOf(row).rgb.data(); }

void ParallelEncoder::Deliver(std::int32_t row) {
    delivered_.store(row + 1, std::memory_order_release);
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_all();
}

// Writes row written_ if it is finished, or waits for it; `wrote` tells
// whether a row went out.
bool ParallelEncoder::WriteNext(bool wait, const RowWriter& write, bool& wrote) {
    wrote = false;
    Slot& slot = SlotOf(written_);
    for (;;) {
        const std::int32_t packed = slot.packedRow.load(std::memory_order_acquire);
        if (packed >= written_) break;
        if (!wait) return true;
        slot.packedRow.wait(packed, std::memory_order_acquire);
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
