// The quality HAM encoder, fed by a host that delivers the picture one row
// at a time and may deliver it more than once:
//
//   WorkerGroup workers;                            // kept for the export
//   PaletteBuilder builder(settings, height);
//   for each row y: builder.AddRow(row);           // first pass
//   RowEncoder encoder(settings, builder.Build(workers), width, workers);
//   (per-row palettes: palette = builder.Build(workers), then
//    RowEncoder(settings, palette, builder.BuildRows(palette, workers), ...))
//   for each row y: encoder.PushRow(row);          // second pass
//       while (auto codes = encoder.PopCodes()) write row codes
//   encoder.Finish(); while (auto codes = encoder.PopCodes()) write ...
//
// Neither keeps the picture: the builder holds the histogram (and, for the
// best quality, a few sample rows; for per-row palettes, every row, since
// each row's palette is chosen against its pixels before the file's
// header is written), the encoder a batch of rows for its
// threads. Both run their threads on the caller's group, started once
// for the export. Codes come out in row order, and they are the same whatever the
// number of threads. They are chosen for the display of `chips` (see
// level_grid.h and display/ham_display.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "modules/quality/engine/dither_kernels.h"
#include "modules/quality/engine/palette_search.h"
#include "modules/quality/engine/row_coder.h"
#include "modules/threads/job_crew.h"
#include "modules/threads/worker_threads.h"

namespace ham4q::hamx {

enum class Quality {
    Fast,  // the least-error code per pixel
    Good,  // a beam of 8 held colours per row
    Best,  // a beam of 64, and the palette refined against the HAM error
};

// The error-diffusing ones spread each pixel's error by their kernel
// (dither_kernels.h). `Seen` is Floyd-Steinberg's spread with a beam that
// minimises the error as a person sees it, blurred, beside the pixel
// error; the fast quality, which has no beam, takes plain Floyd-Steinberg
// for it.
enum class Dither { None, FloydSteinberg, Ordered, SierraLite, Atkinson, JarvisJudiceNinke, Seen };

inline constexpr int kLeastStrength = 25;  // percent of the error diffused
inline constexpr int kMostStrength = 100;

struct EncoderSettings {
    HamMode mode = HamMode::Ham6;
    Quality quality = Quality::Good;
    Dither dither = Dither::None;
    int threads = 0;                                 // 0: one per usable core, at most kMostThreads
    display::ChipSet chips = display::ChipSet::Ocs;  // HAM8 is always AGA
    int strength = kMostStrength;                    // of an error-diffusing dither, in percent
    // 0: one palette for the picture. Else a palette for each row, with at
    // most this many entries changed from the row above (the base colours:
    // any number), and rowsPerPalette rows (1 or 2) sharing each.
    int rowChanges = 0;
    int rowsPerPalette = 1;
};

// Whether the dither spreads each pixel's error to its neighbours.
bool Diffuses(Dither dither);

// Each palette's entries, for rowsPerPalette rows each (row_palettes.h).
using RowPalettes = std::vector<std::vector<Levels>>;

// The threads given, or for 0 one per processor of the affinity mask, at
// most kMostThreads.
int ThreadCount(const EncoderSettings& settings);

class PaletteBuilder {
  public:
    PaletteBuilder(const EncoderSettings& settings, int height);
    // Rows 0 to height - 1 in order, three bytes per pixel.
    void AddRow(std::span<const std::uint8_t> rgb);
    Palette Build(WorkerGroup& workers) const;
    // With rowChanges set: the rows' palettes, starting from `picture`.
    RowPalettes BuildRows(const Palette& picture, WorkerGroup& workers) const;

  private:
    EncoderSettings settings_;
    int height_;
    int row_ = 0;
    Histogram histogram_;
    std::vector<std::vector<std::uint8_t>> samples_;  // rows palettes are scored on
    int nextSample_ = 0;
    std::vector<std::vector<std::uint8_t>> rows_;  // every row, for per-row palettes
};

class RowEncoder {
  public:
    RowEncoder(const EncoderSettings& settings, const Palette& palette, int width, WorkerGroup& workers);
    // Row y coded with rowPalettes[y / settings.rowsPerPalette] on the
    // palette's grid.
    RowEncoder(const EncoderSettings& settings, const Palette& palette, const RowPalettes& rowPalettes, int width,
               WorkerGroup& workers);
    ~RowEncoder();
    RowEncoder(const RowEncoder&) = delete;
    RowEncoder& operator=(const RowEncoder&) = delete;

    // The next row of the picture, three bytes for each of `width` pixels
    // (std::invalid_argument otherwise).
    void PushRow(std::span<const std::uint8_t> rgb);
    // Encodes the rows still held; call after the last PushRow.
    void Finish();
    // The codes of the next row in order, once they are ready.
    std::optional<std::vector<std::uint8_t>> PopCodes();

  private:
    struct Pending {
        int y;
        std::vector<std::uint8_t> target;
    };
    void EncodeBatch();
    void EncodeDiffused(std::span<const std::uint8_t> rgb);
    void EncodeIndependent(std::vector<std::vector<std::uint8_t>>& codes);
    void EncodeDiffusedBatch(std::vector<std::vector<std::uint8_t>>& codes);
    void CodeRow(std::size_t thread, int y, std::span<const std::uint8_t> target, std::span<std::uint8_t> codes);
    // The palette row y is coded with.
    const CoderPalette& PaletteOf(int y) const;

    EncoderSettings settings_;
    int width_;
    int threads_;
    int crewThreads_;                // of those, the ones that code rows (see CrewThreads)
    std::chrono::nanoseconds spin_;  // how long a waiting thread spins before it sleeps
    std::unique_ptr<JobCrew> crew_;  // the group's workers, held while rows come
    int row_ = 0;
    std::unique_ptr<CoderPalette> palette_;
    std::vector<CoderPalette> rowPalettes_;          // none with one palette for the picture
    std::vector<std::unique_ptr<BeamCoder>> beams_;  // one per thread; none for the fast quality
    std::vector<Pending> batch_;
    std::deque<std::vector<std::uint8_t>> ready_;
    DitherKernel kernel_;
    // The fast quality's diffusion: what the rows at and below the row coded
    // get, kErrorScale times the error, 3 per pixel.
    std::vector<std::int32_t> errorHere_, errorBelow_, errorTwoBelow_;
    // The beams' diffusion: what each row sends one and two rows down (a
    // ring, two more than the lanes), none for the picture's first rows,
    // and each lane's sum of what its row gets from above.
    struct ErrorRows {
        std::vector<std::int32_t> below, twoBelow;
    };
    std::vector<ErrorRows> errorRing_;
    std::vector<std::int32_t> noError_;
    std::vector<std::vector<std::int32_t>> incoming_;
};

}  // namespace ham4q::hamx
