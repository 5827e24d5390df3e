#include "modules/quality/engine/quality_encoder.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "contract/module_settings.h"
#include "modules/quality/engine/dither_kernels.h"
#include "modules/quality/engine/palette_refiner.h"
#include "modules/quality/engine/row_palettes.h"
#include "modules/threads/row_wavefront.h"
#include "modules/threads/thread_policy.h"
#include "modules/threads/usable_cores.h"

namespace ham4q::hamx {
namespace {

constexpr int kSampleRows = 32;        // rows palettes are scored on
constexpr int kCandidateColours = 64;  // colours it tries in place of each HAM6 entry
constexpr int kRowsPerThread = 8;      // rows a thread takes from each batch
// Error rows hold two guard pixels each side, as kernels reach 2 pixels.
constexpr std::size_t kGuard = 2;
// The seen dither's weight of the pixel error beside the blurred one, in
// percent (mu): at 0 flat areas show a regular pattern, at 1 single
// pixels of other hues speckle them; from 2 none shows (docs/quality.md).
constexpr int kSeenPixelPercent = 2;

struct BeamShape {
    int states, reach;
};
// Measured on photographs at 320 x 256 on OCS: past 8 states of reach 1
// the beam gains under 0.02 dB, so good keeps 8 and best, whose time goes
// to its palette search, 64 of reach 2.
// With a palette per row, best keeps 16 states: each palette already fits
// its row, and 64 gain under 0.001 dB there at 1.6 times the time.
BeamShape BeamOf(const EncoderSettings& settings) {
    if (settings.quality != Quality::Best) return {8, 1};
    return settings.rowChanges > 0 ? BeamShape{16, 2} : BeamShape{64, 2};
}

// 4 x 4 ordered-dither thresholds, 0 to 15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Exact black takes no diffused error: the bars of a picture padded to a
// screen stay black beside any picture.
bool IsBlack(const std::uint8_t* pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

// The row with the threshold pattern added: offsets spread evenly over one
// level step, centred on zero.
std::vector<std::uint8_t> OrderedTarget(const LevelGrid& grid, std::span<const std::uint8_t> rgb, int y) {
    const int step = grid.Step();
    std::vector<std::uint8_t> target(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const auto x = static_cast<int>(i / 3);
        const int offset = (2 * kBayer[y & 3][x & 3] + 1) * step / 32 - step / 2;
        target[i] = Clamp(rgb[i] + offset);
    }
    return target;
}

// One row of the beam's error diffusion. Each beam state carries its own
// error along the row (see BeamCoder::CodeRowDiffused); the rows below get
// the errors of the path the beam chose, replayed here as its codes
// settle with the targets the beam gave them. What the rows above sent a
// pixel is summed as the beam reads it; on a wavefront, each pixel waits
// until the row above has settled the error it needs, and the row
// publishes the error it has settled for the rows below.
class DiffusedRow final : public RowStream {
  public:
    struct Buffers {
        std::span<const std::int32_t> above, twoAbove;  // what rows y - 1 and y - 2 sent down
        std::span<std::int32_t> incoming;               // their sum, per pixel
        std::span<std::int32_t> below, twoBelow;        // what this row sends to y + 1 and y + 2
    };
    // `seen`: the targets are the picture's pixels (what comes from above
    // enters the beam's cost instead).
    DiffusedRow(const CoderPalette& palette, const DitherKernel& kernel, bool seen, std::span<const std::uint8_t> rgb,
                const Buffers& buffers, std::span<const std::uint8_t> codes, RowWavefront* wavefront, std::size_t row)
        : palette_(palette),
          kernel_(kernel),
          seen_(seen),
          rgb_(rgb),
          buffers_(buffers),
          codes_(codes),
          wavefront_(wavefront),
          row_(row) {}

    // Entry 3 * (x + kGuard) + c of an error row belongs to pixel x.
    void Await(std::size_t x) override {
        if (wavefront_ && row_ > 0) wavefront_->AwaitAbove(row_ - 1, x);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t at = 3 * (x + kGuard) + c;
            buffers_.incoming[3 * x + c] = buffers_.above[at] + buffers_.twoAbove[at];
        }
    }
    void Settled(std::size_t count) override {
        const LevelGrid& grid = palette_.grid;
        for (; replayed_ < count; ++replayed_) {
            const std::size_t x = replayed_;
            const std::uint8_t* pixel = rgb_.data() + 3 * x;
            const auto target = seen_ ? std::array<int, 3>{pixel[0], pixel[1], pixel[2]}
                                      : DiffusedTarget(pixel, buffers_.incoming.data() + 3 * x, ahead_[0].data());
            ReplayCode(palette_, codes_[x], held_);
            for (std::size_t c = 0; c < 3; ++c) {
                const int error = target[c] - grid.Value(static_cast<int>(c), held_[c]);
                ahead_[0][c] = ahead_[1][c] + kernel_.right[0] * error;
                ahead_[1][c] = kernel_.right[1] * error;
                for (std::size_t k = 0; k < 5; ++k) {
                    buffers_.below[3 * (x + k) + c] += kernel_.below[k] * error;
                    buffers_.twoBelow[3 * (x + k) + c] += kernel_.below2[k] * error;
                }
            }
        }
        // The error below a pixel is whole once the two pixels to its right are.
        const std::size_t whole = count == codes_.size() ? count : count > kGuard ? count - kGuard : 0;
        if (wavefront_) wavefront_->Publish(row_, whole);
    }

  private:
    const CoderPalette& palette_;
    const DitherKernel& kernel_;
    bool seen_;
    std::span<const std::uint8_t> rgb_;
    Buffers buffers_;
    std::span<const std::uint8_t> codes_;
    RowWavefront* wavefront_;
    std::size_t row_;
    std::size_t replayed_ = 0;
    Levels held_{0, 0, 0};
    std::array<std::array<std::int32_t, 3>, 2> ahead_{};
};

}  // namespace

namespace {

// The threads that code the rows. Rows on a wavefront wait for the row
// above, so a lane whose thread shares its core with other work stalls
// every row below it: they take at most the cores free as the pass
// starts (at least two when there are two threads), and spin while they
// wait since each then has a core of its own. Rows coded independently
// take every thread.
int CrewThreads(const EncoderSettings& settings, int threads) {
    const bool wavefront = Diffuses(settings.dither) && settings.quality != Quality::Fast;
    return wavefront ? WavefrontThreads(threads, FreeUsableCores()) : threads;
}

}  // namespace

bool Diffuses(Dither dither) { return dither != Dither::None && dither != Dither::Ordered; }

int ThreadCount(const EncoderSettings& settings) {
    return ham4q::ThreadCount(ThreadRule::QualityBeams, 0, 0, {UsableCores(), UsableCores()}, settings.threads);
}

PaletteBuilder::PaletteBuilder(const EncoderSettings& settings, int height)
    : settings_(settings), height_(height), histogram_(settings.mode, settings.chips) {}

void PaletteBuilder::AddRow(std::span<const std::uint8_t> rgb) {
    histogram_.AddRow(rgb);
    if (settings_.rowChanges > 0) rows_.emplace_back(rgb.begin(), rgb.end());
    // Sample rows spread evenly, each from the middle of its band.
    if (nextSample_ < kSampleRows) {
        const int samples = std::min(kSampleRows, height_);
        const int wanted = static_cast<int>((2LL * nextSample_ + 1) * height_ / (2LL * samples));
        if (row_ == wanted) {
            samples_.emplace_back(rgb.begin(), rgb.end());
            ++nextSample_;
        }
    }
    ++row_;
}

Palette PaletteBuilder::Build(WorkerGroup& workers) const {
    Palette palette = BuildPalette(histogram_);
    // With per-row palettes each row's search refines its own palette; the
    // picture's starts row 0 and offers its colours to every row, which is
    // worth its refinement only for HAM6 rows that change few entries.
    const bool perRow = settings_.rowChanges > 0;
    const bool fewChanges = perRow && settings_.mode == HamMode::Ham6 && settings_.rowChanges < kHam6BaseColours;
    if (settings_.quality == Quality::Best && (!perRow || fewChanges)) {
        // HAM8's 64 entries already cover what the candidates offer, at
        // 16 times the cost of trying them.
        const auto candidates =
            settings_.mode == HamMode::Ham6 ? CandidateColours(histogram_, kCandidateColours) : std::vector<Levels>{};
        RefinePalette(palette, samples_, candidates, ThreadCount(settings_), workers);
    }
    return WithBlackColourZero(histogram_, std::move(palette), samples_, settings_.dither == Dither::None);
}

RowPalettes PaletteBuilder::BuildRows(const Palette& picture, WorkerGroup& workers) const {
    // Good tries every entry once. Best tries HAM6's twice (more gain
    // nothing) and HAM8's up to 8 times: each round keeps only the changes
    // that still help after the ones before, and 64 entries leave more to
    // find (on photographs at 320 x 256, 8 rounds gain 0.5 dB over 2).
    const int rounds = settings_.quality != Quality::Best ? 1 : settings_.mode == HamMode::Ham8 ? 8 : 2;
    const RowPaletteSearch search{settings_.rowChanges, settings_.rowsPerPalette, rounds};
    return ChooseRowPalettes(picture, rows_, search, ThreadCount(settings_), workers);
}

RowEncoder::RowEncoder(const EncoderSettings& settings, const Palette& palette, const RowPalettes& rowPalettes,
                       int width, WorkerGroup& workers)
    : RowEncoder(settings, palette, width, workers) {
    rowPalettes_.reserve(rowPalettes.size());
    for (const auto& entries : rowPalettes) rowPalettes_.emplace_back(Palette{palette.grid, entries});
}

const CoderPalette& RowEncoder::PaletteOf(int y) const {
    if (rowPalettes_.empty()) return *palette_;
    const auto at = static_cast<std::size_t>(y / std::max(settings_.rowsPerPalette, 1));
    return rowPalettes_[std::min(at, rowPalettes_.size() - 1)];
}

RowEncoder::RowEncoder(const EncoderSettings& settings, const Palette& palette, int width, WorkerGroup& workers)
    : settings_(settings),
      width_(width),
      // The fast quality diffuses its error pixel by pixel, one row after the other.
      threads_(Diffuses(settings.dither) && settings.quality == Quality::Fast ? 1 : ThreadCount(settings)),
      crewThreads_(CrewThreads(settings, threads_)),
      spin_(SpinFor(crewThreads_)),
      crew_(std::make_unique<JobCrew>(workers, static_cast<std::size_t>(crewThreads_ - 1), spin_)),
      palette_(std::make_unique<CoderPalette>(palette)),
      kernel_(settings.dither == Dither::Seen && settings.quality != Quality::Fast
                  ? SeenKernel(settings.strength)
                  : KernelOf(settings.dither, settings.strength)) {
    if (settings.quality != Quality::Fast) {
        const BeamShape shape = BeamOf(settings);
        for (int t = 0; t < threads_; ++t)
            beams_.push_back(std::make_unique<BeamCoder>(*palette_, shape.states, shape.reach));
    }
    if (Diffuses(settings.dither)) {
        const std::size_t size = 3 * (static_cast<std::size_t>(width) + 2 * kGuard);
        if (beams_.empty()) {
            errorHere_.assign(size, 0);
            errorBelow_.assign(size, 0);
            errorTwoBelow_.assign(size, 0);
        } else {
            errorRing_.assign(crew_->Shares() + 2,
                              ErrorRows{std::vector<std::int32_t>(size), std::vector<std::int32_t>(size)});
            noError_.assign(size, 0);
            incoming_.assign(crew_->Shares(), std::vector<std::int32_t>(3 * static_cast<std::size_t>(width)));
        }
    }
}

RowEncoder::~RowEncoder() = default;

void RowEncoder::CodeRow(std::size_t thread, int y, std::span<const std::uint8_t> target,
                         std::span<std::uint8_t> codes) {
    const CoderPalette& palette = PaletteOf(y);
    if (beams_.empty()) {
        CodeRowGreedy(palette, target, codes);
    } else {
        beams_[thread]->UsePalette(palette);
        beams_[thread]->CodeRow(target, codes);
    }
}

void RowEncoder::PushRow(std::span<const std::uint8_t> rgb) {
    if (rgb.size() != 3 * static_cast<std::size_t>(width_)) throw std::invalid_argument("row of the wrong width");
    const int y = row_++;
    if (Diffuses(settings_.dither) && beams_.empty()) return EncodeDiffused(rgb);
    if (settings_.dither == Dither::Ordered)
        batch_.push_back({y, OrderedTarget(palette_->grid, rgb, y)});
    else
        batch_.push_back({y, std::vector<std::uint8_t>(rgb.begin(), rgb.end())});
    if (static_cast<int>(batch_.size()) >= threads_ * kRowsPerThread) EncodeBatch();
}

void RowEncoder::Finish() { EncodeBatch(); }

std::optional<std::vector<std::uint8_t>> RowEncoder::PopCodes() {
    if (ready_.empty()) return std::nullopt;
    auto codes = std::move(ready_.front());
    ready_.pop_front();
    return codes;
}

void RowEncoder::EncodeBatch() {
    std::vector<std::vector<std::uint8_t>> codes(batch_.size(),
                                                 std::vector<std::uint8_t>(static_cast<std::size_t>(width_)));
    if (Diffuses(settings_.dither))
        EncodeDiffusedBatch(codes);
    else
        EncodeIndependent(codes);
    for (auto& row : codes) ready_.push_back(std::move(row));
    batch_.clear();
}

void RowEncoder::EncodeIndependent(std::vector<std::vector<std::uint8_t>>& codes) {
    // Each thread takes the next row not yet taken, so a thread that loses
    // its core to other work holds up no more than the row it is on; a
    // row's codes do not depend on the thread that codes it.
    std::atomic<std::size_t> next = 0;
    crew_->Run([&](std::size_t thread) {
        for (std::size_t r; (r = next.fetch_add(1, std::memory_order_relaxed)) < batch_.size();)
            CodeRow(thread, batch_[r].y, batch_[r].target, codes[r]);
    });
}

// The batch's rows on a wavefront, a lane a thread: each row starts as
// soon as the first pixels of the row above have settled. With one lane
// the rows go one after the other, each coded whole. Row y's error rows
// are ring slot y % slots: a slot is next written by row y + lanes + 2,
// which starts only once the rows that read it are done.
void RowEncoder::EncodeDiffusedBatch(std::vector<std::vector<std::uint8_t>>& codes) {
    const std::size_t rows = batch_.size();
    if (rows == 0) return;
    const std::size_t lanes = std::min(rows, crew_->Shares());
    const std::size_t slots = errorRing_.size();
    const bool seen_ = settings_.dither == Dither::Seen;
    const BeamDiffusion diffusion{kernel_.right, seen_ ? 41 * kSeenPixelPercent : -1};  // 4096 mu
    RowWavefront wavefront;
    wavefront.Run(
        *crew_, rows,
        [&](std::size_t r, std::size_t lane) {
            const auto y = static_cast<std::size_t>(batch_[r].y);
            ErrorRows& own = errorRing_[y % slots];
            std::fill(own.below.begin(), own.below.end(), 0);
            std::fill(own.twoBelow.begin(), own.twoBelow.end(), 0);
            const std::vector<std::int32_t>& above = y >= 1 ? errorRing_[(y - 1) % slots].below : noError_;
            const std::vector<std::int32_t>& twoAbove = y >= 2 ? errorRing_[(y - 2) % slots].twoBelow : noError_;
            std::vector<std::int32_t>& incoming = incoming_[lane];
            BeamCoder& beam = *beams_[lane];
            const CoderPalette& palette = PaletteOf(batch_[r].y);
            beam.UsePalette(palette);
            RowWavefront* const streamed = lanes > 1 ? &wavefront : nullptr;
            DiffusedRow row(palette, kernel_, seen_, batch_[r].target,
                            {above, twoAbove, incoming, own.below, own.twoBelow}, codes[r], streamed, r);
            if (streamed) {
                beam.CodeRowDiffused(batch_[r].target, incoming, diffusion, codes[r], &row);
            } else {
                for (std::size_t x = 0; x < codes[r].size(); ++x) row.Await(x);
                beam.CodeRowDiffused(batch_[r].target, incoming, diffusion, codes[r]);
                row.Settled(codes[r].size());
            }
        },
        spin_);
}

// The fast quality's error diffusion, pixel by pixel by the kernel, one
// row after the other.
void RowEncoder::EncodeDiffused(std::span<const std::uint8_t> rgb) {
    const CoderPalette& palette = PaletteOf(row_ - 1);
    const LevelGrid& grid = palette.grid;
    const auto width = static_cast<std::size_t>(width_);
    std::swap(errorHere_, errorBelow_);
    std::swap(errorBelow_, errorTwoBelow_);
    std::fill(errorTwoBelow_.begin(), errorTwoBelow_.end(), 0);
    // Entry 3 * (x + kGuard) + c belongs to pixel x: two guard pixels each side.
    auto at = [](std::size_t x, std::size_t c) { return 3 * (x + kGuard) + c; };
    std::vector<std::uint8_t> codes(width);
    Levels held{0, 0, 0};
    for (std::size_t x = 0; x < width; ++x) {
        std::uint8_t want[3];
        const bool black = IsBlack(&rgb[3 * x]);
        for (std::size_t c = 0; c < 3; ++c)
            want[c] = black ? 0 : Clamp(rgb[3 * x + c] + ScaledDown(errorHere_[at(x, c)]));
        codes[x] = CodePixelGreedy(palette, want, held, x == 0);
        for (std::size_t c = 0; c < 3; ++c) {
            const int error = want[c] - grid.Value(static_cast<int>(c), held[c]);
            errorHere_[at(x + 1, c)] += kernel_.right[0] * error;
            errorHere_[at(x + 2, c)] += kernel_.right[1] * error;
            // x - 2 and x - 1 fall on the guard pixels at the row's start.
            for (std::size_t k = 0; k < 5; ++k) {
                errorBelow_[at(x + k, c) - 3 * kGuard] += kernel_.below[k] * error;
                errorTwoBelow_[at(x + k, c) - 3 * kGuard] += kernel_.below2[k] * error;
            }
        }
    }
    ready_.push_back(std::move(codes));
}

}  // namespace ham4q::hamx
