// The encoding pass on several threads, exactly as on one.  Pixel x of a
// row can be encoded once the row above has encoded pixel x + 1: its error
// entry has then had its last share.  So the rows run as a wavefront, each
// on a worker of its own, each publishing how far its error entries are
// final; one error row per component serves all of them (see EncodingRow).
//
// The workers are those of the export's group, one job on them from the
// pass switch to the last row.  The host delivers one row per Continue
// call.  The call copies the row into a slot of a small ring and returns;
// the workers run behind it.
// Encoded rows come back in order and are written from the host's thread,
// at the latest when their slot is wanted again or in the last row's call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "modules/classic/engine/encoder_row.h"
#include "modules/threads/sleep_word.h"
#include "modules/threads/worker_threads.h"

namespace ham4q {

class ParallelEncoder {
  public:
    using EncodeSpanStep = void (*)(const ColourEngine&, EncodingRow&, std::int32_t end);
    // Writes one finished planar row; false on a failed write.
    using RowWriter = std::function<bool(const std::uint8_t* planarRow)>;

    struct Picture {
        std::int32_t width = 0, height = 0;
        std::int32_t planeRowBytes = 0, planeStride = 0, rowBytes = 0;
        std::int16_t *errRed = nullptr, *errGreen = nullptr, *errBlue = nullptr;  // width entries each
    };

    ParallelEncoder() = default;
    ParallelEncoder(const ParallelEncoder&) = delete;
    ParallelEncoder& operator=(const ParallelEncoder&) = delete;
    // Assigning an encoder that is not running (a new one) stops this one:
    // the export state is reset that way.
    ParallelEncoder& operator=(ParallelEncoder&&) noexcept {
        Stop();
        return *this;
    }
    ~ParallelEncoder() { Stop(); }

    // Runs the pass on `threads` workers of the group.  False when the
    // ring or the workers cannot be had (out of memory or of threads); the
    // pass then runs on the host's thread, to the same bytes.
    bool Start(std::shared_ptr<WorkerGroup> workers, const ColourEngine& engine, EncodeSpanStep encodeSpan,
               const Picture& picture, int threads, std::chrono::nanoseconds spin);
    bool Running() const { return workers_ != nullptr; }
    // Cancels the rows in flight and waits for the workers to leave them;
    // nothing more is written.  The group keeps its threads.  Harmless
    // when not running.
    void Stop();

    // Makes the slot of `row` free, writing the rows before it that hold
    // it; false when such a write failed.  Then the slot's 3 x width bytes
    // take the row's red, green, blue triples and Deliver hands it on.
    bool MakeRoomFor(std::int32_t row, const RowWriter& write);
    std::uint8_t* SourceFor(std::int32_t row);
    void Deliver(std::int32_t row);
    // Writes the encoded rows in order: those finished now, or with
    // `all` every delivered row, waiting for them.  False on a failed write.
    bool WriteFinished(bool all, const RowWriter& write);

    // Rows that can be delivered ahead of the oldest one not yet written,
    // for the last Start that succeeded.
    std::int32_t RingLength() const { return ringLength_; }

  private:
    struct Slot {
        std::vector<std::uint8_t> rgb, codes, planar;
        // (row << 16) | final error entries of that row; only grows.
        alignas(64) SleepWord progress;
        // One more than the last row whose planar row is complete here
        // (0: none yet); the host's thread waits on it to write the row.
        SleepWord packed;
    };
    // What a worker sleeps on while its next row is not delivered; on a
    // cache line of its own.
    struct alignas(64) Bell {
        SleepWord rings;
    };

    // Worker `first`'s rows: first, first + step, ...  Takes nothing that
    // can fail: everything it uses was taken at Start.
    void Work(int first, int step) noexcept;
    bool EncodeOneRow(std::int32_t row);
    // Waits until the row above has at least `least` final entries and
    // returns how many it has (the width when it is done); -1 when stopped.
    std::int32_t EntriesAbove(std::int32_t row, std::int32_t least);
    bool WriteNext(bool wait, const RowWriter& write, bool& wrote);
    Slot& SlotOf(std::int32_t row) { return *slots_[static_cast<std::size_t>(row) % slots_.size()]; }

    const ColourEngine* engine_ = nullptr;
    EncodeSpanStep encodeSpan_ = nullptr;
    Picture picture_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::unique_ptr<Bell>> bells_;  // one a worker, rung for its rows and on Stop
    std::shared_ptr<WorkerGroup> workers_;      // running the pass
    std::atomic<std::int32_t> delivered_{0};    // rows handed on so far
    std::atomic<bool> stop_{false};
    std::int32_t written_ = 0;  // host thread only
    std::int32_t ringLength_ = 0;
    std::int32_t spanPixels_ = 0;
    std::chrono::nanoseconds spin_{};  // before a wait sleeps
};

}  // namespace ham4q
