// Choosing the codes of one row for the display the palette's grid
// targets, with the palette fixed: the target colours in, the codes out,
// and the squared error over red, green and blue that the codes leave.
// Every row starts with a base-colour code, so what is left of the row's
// edge never matters and every decoder shows the row alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modules/quality/engine/palette_search.h"

namespace ham4q::hamx {

// The palette as the coders use it.
struct CoderPalette {
    LevelGrid grid;
    HamFormat format;
    std::vector<Levels> entries;
    explicit CoderPalette(const Palette& palette);
};

// The least-error code for each pixel in turn, given what the pixel to its
// left shows. `target` holds three bytes per pixel.
std::int64_t CodeRowGreedy(const CoderPalette& palette, std::span<const std::uint8_t> target,
                           std::span<std::uint8_t> codes);

// The same choice for one pixel: returns the code and sets `held` to what
// it shows; a row's first pixel (`rowStart`) gets a base colour. Used by
// the error-diffusing coder, one pixel at a time.
std::uint8_t CodePixelGreedy(const CoderPalette& palette, const std::uint8_t* target, Levels& held, bool rowStart);

// What `code` shows after `held`, on the grid of levels.
void ReplayCode(const CoderPalette& palette, std::uint8_t code, Levels& held);

// A row coded while the row above is still being coded: the coder asks for
// each target pixel just before it reads it, and says how many codes at
// the row's start are final as soon as every state it keeps descends from
// one state (later pixels cannot change them then).
class RowStream {
  public:
    virtual ~RowStream() = default;
    // Target pixel x is read next: fill it in now.
    virtual void Await(std::size_t x) = 0;
    // Codes 0 to count - 1 are final.
    virtual void Settled(std::size_t count) = 0;
};

// What a beam state that diffuses its error carries along the row: the
// error it sends to the next two pixels (in units of 1/kErrorScale) and,
// for the seen dither, its last two errors.
struct DiffusionState {
    std::array<std::array<std::int32_t, 3>, 2> ahead{};  // to x+1, x+2
    std::array<std::array<std::int32_t, 3>, 2> error{};  // of x-1, x-2
};

// How a beam diffuses: the kernel's weights along the row, and for the
// seen dither the weight of the pixel error beside the blurred one (4096
// mu, see row_coder.cpp), or -1 for plain error diffusion. The seen
// dither's targets are the picture's pixels, and what the rows above send
// (SeenKernel) enters its blurred error instead.
struct BeamDiffusion {
    std::array<std::int32_t, 2> right{};
    int pixelWeight = -1;
};

// The target of a pixel whose rows above sent `incoming` and whose left
// neighbours `ahead` (both in units of 1/kErrorScale).
std::array<int, 3> DiffusedTarget(const std::uint8_t* rgb, const std::int32_t* incoming, const std::int32_t* ahead);

// A beam search over the held colour: after each pixel it keeps the
// `states` cheapest distinct held colours; each grows by every base colour
// and by setting one component to a level within `reach` of the target's
// nearest level (or to its present level); the row's first pixel grows by
// base colours only. Scratch memory lives in the
// object, so one per thread.
class BeamCoder {
  public:
    BeamCoder(const CoderPalette& palette, int states, int reach);
    // The rows that follow are coded with this palette, on the same grid.
    void UsePalette(const CoderPalette& palette) { palette_ = &palette; }
    // With a stream, the target is filled in pixel by pixel and the codes
    // are reported as they settle; they are the same as without one.
    std::int64_t CodeRow(std::span<const std::uint8_t> target, std::span<std::uint8_t> codes,
                         RowStream* stream = nullptr);
    // With error diffusion inside the beam: every state carries its own
    // error to the right, and pixel x's target is DiffusedTarget of rgb,
    // `incoming` (filled in for x once the stream has awaited it) and what
    // the state carries. The cost is what the state's targets leave (for
    // the seen dither, its blurred cost).
    std::int64_t CodeRowDiffused(std::span<const std::uint8_t> rgb, std::span<const std::int32_t> incoming,
                                 const BeamDiffusion& diffusion, std::span<std::uint8_t> codes,
                                 RowStream* stream = nullptr);

  private:
    struct State {
        std::int32_t colour;
        std::int64_t cost;
    };
    struct Candidate {
        std::uint64_t rank;  // the cost, then the colour: lower is kept first
        std::int32_t parent;
        std::uint8_t code;
    };
    // After pixel x: follows the marked pixels' states to the `kept` states
    // now held, and writes and reports the codes that have settled.
    void FollowMarks(std::size_t x, std::size_t kept, std::span<std::uint8_t> codes, std::size_t& settled,
                     RowStream& stream);

    std::int64_t Code(std::span<const std::uint8_t> target, std::span<const std::int32_t> incoming,
                      const BeamDiffusion* diffusion, std::span<std::uint8_t> codes, RowStream* stream);

    const CoderPalette* palette_;
    int states_;
    int reach_;
    // Per grid colour: the step (pixel) that last saw it, and its
    // candidate's slot in that step.
    struct Seen {
        std::uint32_t step;
        std::int32_t slot;
    };
    std::vector<Seen> seen_;
    std::uint32_t step_ = 0;
    std::vector<Candidate> candidates_;
    std::vector<std::int64_t> heldCosts_;                // per kept state, at the pixel coded
    std::vector<DiffusionState> carried_, nextCarried_;  // per kept state, when diffusing
    std::vector<std::array<int, 3>> targets_;            // per kept state, when diffusing
    std::vector<std::int32_t> parents_;                  // per pixel and kept state
    std::vector<std::uint8_t> stepCodes_;                // per pixel and kept state
    // Streaming: pixels whose states are followed to see when all kept
    // states descend from one of them, and for each of those pixels the
    // state each kept state descends from (kMostMarks rows of `states`).
    std::vector<std::size_t> marks_;
    std::vector<std::int32_t> ancestors_, nextAncestors_;
};

}  // namespace ham4q::hamx
