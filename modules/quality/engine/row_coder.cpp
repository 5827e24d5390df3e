#include "modules/quality/engine/row_coder.h"

#include <algorithm>

#include <limits>
#include "modules/quality/engine/dither_kernels.h"

namespace ham4q::hamx {
namespace {

// The seen dither's cost. With v the pixel error (the picture less what
// is shown) and B the error blurred by the 3 x 3 kernel (1 2 1) x (1 2 1)
// / 16, a row's choice changes B centred on the row above (whose other
// rows are known) and, with the row below taken as exact, B centred on
// this row. Their sum of squares is, up to a constant, 5 (f + C)^2 / 256
// for f = v(x-2) + 2 v(x-1) + v(x) and C what the rows above send
// (h(v two rows up) + 4 h(v one row up)) / 5, h the (1 2 1) sum. The cost
// is 4096 times that plus mu v^2, in quarters: 5 F^2 + 4096 mu v^2 with
// F = 4 f + 4 C.
constexpr int kSeenBlurWeight = 5;

// Component c (red, green, blue) is set by the control of this number.
constexpr HamControl kControlOf[3] = {HamControl::Red, HamControl::Green, HamControl::Blue};

// Squared errors of every level of each component against one target.
struct LevelErrors {
    std::array<std::array<std::int32_t, 64>, 3> of;
    std::array<int, 3> nearest;

    LevelErrors(const LevelGrid& grid, const std::uint8_t* target) {
        for (int c = 0; c < 3; ++c) {
            for (int level = 0; level <= grid.format.MaxLevel(); ++level) {
                const int d = target[c] - grid.Value(c, level);
                of[c][static_cast<std::size_t>(level)] = d * d;
            }
            nearest[c] = grid.Nearest(c, target[c]);
        }
    }
    // For a beam state that diffuses its error: `target` its own target.
    // With `seen`, the seen cost: `fromAbove` is 4 C per gun, and
    // `pixelWeight` 4096 mu.
    LevelErrors(const LevelGrid& grid, const std::array<int, 3>& target, const DiffusionState* seen,
                const std::array<int, 3>& fromAbove, int pixelWeight) {
        for (int c = 0; c < 3; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const int past = seen ? 4 * (2 * seen->error[0][ci] + seen->error[1][ci]) + fromAbove[ci] : 0;
            for (int level = 0; level <= grid.format.MaxLevel(); ++level) {
                const int d = target[ci] - grid.Value(c, level);
                const int blurred = past + 4 * d;
                of[ci][static_cast<std::size_t>(level)] =
                    seen ? kSeenBlurWeight * blurred * blurred + pixelWeight * d * d : d * d;
            }
            nearest[ci] = grid.Nearest(c, target[ci]);
        }
    }
    std::int32_t Of(const Levels& levels) const { return of[0][levels[0]] + of[1][levels[1]] + of[2][levels[2]]; }
};

Levels Unpack(const HamFormat& format, std::int32_t colour) {
    const int mask = format.MaxLevel();
    return {static_cast<std::uint8_t>(colour >> (2 * format.levelBits)),
            static_cast<std::uint8_t>((colour >> format.levelBits) & mask), static_cast<std::uint8_t>(colour & mask)};
}

std::int32_t Pack(const HamFormat& format, const Levels& levels) {
    return PackGrid(format, levels[0], levels[1], levels[2]);
}

}  // namespace

CoderPalette::CoderPalette(const Palette& palette)
    : grid(palette.grid), format(palette.grid.format), entries(palette.entries) {}

std::uint8_t CodePixelGreedy(const CoderPalette& palette, const std::uint8_t* target, Levels& held, bool rowStart) {
    const HamFormat& format = palette.format;
    const LevelGrid& grid = palette.grid;
    auto error = [&](int c, int level) {
        const int d = target[c] - grid.Value(c, level);
        return d * d;
    };
    const std::array<int, 3> heldError = {error(0, held[0]), error(1, held[1]), error(2, held[2])};
    int bestCost = std::numeric_limits<int>::max();
    std::uint8_t bestCode = 0;
    Levels bestLevels = held;
    for (std::size_t k = 0; k < palette.entries.size(); ++k) {
        const Levels& entry = palette.entries[k];
        const int cost = error(0, entry[0]) + error(1, entry[1]) + error(2, entry[2]);
        if (cost < bestCost) {
            bestCost = cost;
            bestCode = static_cast<std::uint8_t>(k);
            bestLevels = entry;
        }
    }
    const int heldTotal = heldError[0] + heldError[1] + heldError[2];
    for (int c = 0; c < 3 && !rowStart; ++c) {
        const int level = grid.Nearest(c, target[c]);
        const int cost = heldTotal - heldError[static_cast<std::size_t>(c)] + error(c, level);
        if (cost < bestCost) {
            bestCost = cost;
            bestCode = MakeCode(format, kControlOf[c], level);
            bestLevels = held;
            bestLevels[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(level);
        }
    }
    held = bestLevels;
    return bestCode;
}

std::int64_t CodeRowGreedy(const CoderPalette& palette, std::span<const std::uint8_t> target,
                           std::span<std::uint8_t> codes) {
    Levels held{0, 0, 0};
    std::int64_t total = 0;
    for (std::size_t x = 0; x < codes.size(); ++x) {
        const std::uint8_t* pixel = target.data() + 3 * x;
        codes[x] = CodePixelGreedy(palette, pixel, held, x == 0);
        for (int c = 0; c < 3; ++c) {
            const int d = pixel[c] - palette.grid.Value(c, held[static_cast<std::size_t>(c)]);
            total += d * d;
        }
    }
    return total;
}

void ReplayCode(const CoderPalette& palette, std::uint8_t code, Levels& held) {
    const int data = DataOf(code, palette.format.levelBits);
    switch (ControlOf(code, palette.format.levelBits)) {
        case HamControl::Base: held = palette.entries[static_cast<std::size_t>(data)]; break;
        case HamControl::Red: held[0] = static_cast<std::uint8_t>(data); break;
        case HamControl::Green: held[1] = static_cast<std::uint8_t>(data); break;
        case HamControl::Blue: held[2] = static_cast<std::uint8_t>(data); break;
    }
}

BeamCoder::BeamCoder(const CoderPalette& palette, int states, int reach)
    : palette_(&palette),
      states_(states),
      reach_(reach),
      seen_(static_cast<std::size_t>(palette.format.GridSize()), Seen{0, 0}) {}

namespace {

// Pixels whose kept states are followed, at most kMostMarks at once: a
// pixel's codes are final once every kept state descends from one state
// kept at it.  Photographs settle within a few dozen pixels.
constexpr std::size_t kMarkEvery = 16;
constexpr std::size_t kMostMarks = 8;

}  // namespace

void BeamCoder::FollowMarks(std::size_t x, std::size_t kept, std::span<std::uint8_t> codes, std::size_t& settled,
                            RowStream& stream) {
    const auto keep = static_cast<std::size_t>(states_);
    const std::int32_t* parents = parents_.data() + x * keep;
    for (std::size_t m = 0; m < marks_.size(); ++m) {
        const std::int32_t* from = ancestors_.data() + m * keep;
        std::int32_t* to = nextAncestors_.data() + m * keep;
        for (std::size_t j = 0; j < kept; ++j) to[j] = from[parents[j]];
    }
    ancestors_.swap(nextAncestors_);
    if (x % kMarkEvery == 0 && marks_.size() < kMostMarks) {
        std::int32_t* own = ancestors_.data() + marks_.size() * keep;
        for (std::size_t j = 0; j < kept; ++j) own[j] = static_cast<std::int32_t>(j);
        marks_.push_back(x);
    }
    while (!marks_.empty()) {
        const std::int32_t root = ancestors_[0];
        if (!std::all_of(ancestors_.begin() + 1, ancestors_.begin() + static_cast<std::ptrdiff_t>(kept),
                         [root](std::int32_t a) { return a == root; }))
            return;
        auto state = static_cast<std::size_t>(root);
        for (std::size_t at = marks_.front() + 1; at-- > settled;) {
            codes[at] = stepCodes_[at * keep + state];
            state = static_cast<std::size_t>(parents_[at * keep + state]);
        }
        settled = marks_.front() + 1;
        stream.Settled(settled);
        marks_.erase(marks_.begin());
        std::copy(ancestors_.begin() + static_cast<std::ptrdiff_t>(keep), ancestors_.end(), ancestors_.begin());
    }
}

std::array<int, 3> DiffusedTarget(const std::uint8_t* rgb, const std::int32_t* incoming, const std::int32_t* ahead) {
    std::array<int, 3> target;
    for (std::size_t c = 0; c < 3; ++c) target[c] = std::clamp(rgb[c] + ScaledDown(incoming[c] + ahead[c]), 0, 255);
    return target;
}

std::int64_t BeamCoder::CodeRow(std::span<const std::uint8_t> target, std::span<std::uint8_t> codes,
                                RowStream* stream) {
    return Code(target, {}, nullptr, codes, stream);
}

std::int64_t BeamCoder::CodeRowDiffused(std::span<const std::uint8_t> rgb, std::span<const std::int32_t> incoming,
                                        const BeamDiffusion& diffusion, std::span<std::uint8_t> codes,
                                        RowStream* stream) {
    return Code(rgb, incoming, &diffusion, codes, stream);
}

std::int64_t BeamCoder::Code(std::span<const std::uint8_t> target, std::span<const std::int32_t> incoming,
                             const BeamDiffusion* diffusion, std::span<std::uint8_t> codes, RowStream* stream) {
    const HamFormat& format = palette_->format;
    const std::size_t width = codes.size();
    const auto keep = static_cast<std::size_t>(states_);
    parents_.resize(width * keep);
    stepCodes_.resize(width * keep);
    // A candidate's rank: its cost, then its colour, in one number.
    // Costs are sums of squared errors, below 2^33 for the widest row (the
    // seen dither's below 2^45: with 18 colour bits, below 2^63).
    const int colourBits = 3 * format.levelBits;
    const std::uint64_t colourMask = (std::uint64_t{1} << colourBits) - 1;
    auto RankOf = [&](std::int64_t cost, std::int32_t colour) {
        return (static_cast<std::uint64_t>(cost) << colourBits) | static_cast<std::uint64_t>(colour);
    };
    auto ColourOf = [&](std::uint64_t rank) { return static_cast<std::int32_t>(rank & colourMask); };
    auto CostOf = [&](std::uint64_t rank) { return static_cast<std::int64_t>(rank >> colourBits); };
    std::vector<State> current = {{0, 0}}, next;
    const bool seenDither = diffusion && diffusion->pixelWeight >= 0;
    if (diffusion) carried_.assign(1, DiffusionState{});
    std::vector<LevelErrors> stateErrors;
    stateErrors.reserve(diffusion ? keep : 1);
    std::vector<std::int32_t> paletteColours;
    for (const Levels& entry : palette_->entries) paletteColours.push_back(Pack(format, entry));

    std::size_t settled = 0;  // codes 0 to settled - 1 are final and written
    if (stream) {
        marks_.clear();
        ancestors_.assign(kMostMarks * keep, 0);
        nextAncestors_.assign(kMostMarks * keep, 0);
    }

    for (std::size_t x = 0; x < width; ++x) {
        if (stream) stream->Await(x);
        // Without diffusion every state has the same target; with it each
        // state has its own.
        const std::uint8_t* pixel = target.data() + 3 * x;
        stateErrors.clear();
        if (diffusion) {
            targets_.clear();
            // Exact black takes no diffused error: the bars of a picture
            // padded to a screen stay black beside any picture.
            const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
            std::array<int, 3> fromAbove{};
            if (seenDither && !black)
                for (std::size_t c = 0; c < 3; ++c) fromAbove[c] = ScaledDown(4 * incoming[3 * x + c]);
            for (std::size_t i = 0; i < current.size(); ++i) {
                const DiffusionState& carried = carried_[i];
                if (black) {
                    targets_.push_back({0, 0, 0});
                    stateErrors.emplace_back(palette_->grid, targets_.back(), nullptr, fromAbove, 0);
                } else if (seenDither) {
                    targets_.push_back({pixel[0], pixel[1], pixel[2]});
                    stateErrors.emplace_back(palette_->grid, targets_.back(), &carried, fromAbove,
                                             diffusion->pixelWeight);
                } else {
                    targets_.push_back(DiffusedTarget(pixel, incoming.data() + 3 * x, carried.ahead[0].data()));
                    stateErrors.emplace_back(palette_->grid, targets_.back(), nullptr, fromAbove, 0);
                }
            }
        } else {
            stateErrors.emplace_back(palette_->grid, pixel);
        }
        auto errorsOf = [&](std::size_t i) -> const LevelErrors& { return stateErrors[diffusion ? i : 0]; };
        if (++step_ == 0) {
            std::fill(seen_.begin(), seen_.end(), Seen{0, 0});
            step_ = 1;
        }
        candidates_.clear();
        // What each kept state costs if it holds its colour through this
        // pixel. Every state offers its own colour at that cost, so once the
        // beam is full the dearest of them bounds what the states kept after
        // this pixel cost: a dearer offer cannot be kept, whatever else is
        // offered, and is not recorded.
        heldCosts_.clear();
        for (std::size_t i = 0; i < current.size(); ++i)
            heldCosts_.push_back(current[i].cost + errorsOf(i).Of(Unpack(format, current[i].colour)));
        std::int64_t bound = std::numeric_limits<std::int64_t>::max();
        if (x > 0 && current.size() >= keep) bound = *std::max_element(heldCosts_.begin(), heldCosts_.end());
        // Of offers of one colour the cheapest is kept, the first among equals.
        auto offer = [&](std::int32_t colour, std::int32_t parent, std::int64_t cost, std::uint8_t code) {
            if (cost > bound) return;
            Seen& seen = seen_[static_cast<std::size_t>(colour)];
            if (seen.step == step_) {
                Candidate& earlier = candidates_[static_cast<std::size_t>(seen.slot)];
                const std::uint64_t key = RankOf(cost, colour);
                if (key < earlier.rank) earlier = {key, parent, code};
                return;
            }
            seen = {step_, static_cast<std::int32_t>(candidates_.size())};
            candidates_.push_back({RankOf(cost, colour), parent, code});
        };

        // Base colours follow the cheapest state, whatever it holds.
        std::size_t cheapest = 0;
        for (std::size_t i = 1; i < current.size(); ++i)
            if (current[i].cost < current[cheapest].cost) cheapest = i;
        for (std::size_t k = 0; k < palette_->entries.size(); ++k)
            offer(paletteColours[k], static_cast<std::int32_t>(cheapest),
                  current[cheapest].cost + errorsOf(cheapest).Of(palette_->entries[k]), static_cast<std::uint8_t>(k));

        for (std::size_t i = 0; i < current.size() && x > 0; ++i) {
            const std::int32_t colour = current[i].colour;
            const Levels held = Unpack(format, colour);
            const std::int64_t heldCost = heldCosts_[i];
            const LevelErrors& errors = errorsOf(i);
            const auto parent = static_cast<std::int32_t>(i);
            for (int c = 0; c < 3; ++c) {
                const auto ci = static_cast<std::size_t>(c);
                const int shift = (2 - c) * format.levelBits;
                const std::int32_t others = colour & ~(format.MaxLevel() << shift);
                const std::int64_t othersCost = heldCost - errors.of[ci][held[ci]];
                const int nearest = errors.nearest[ci];
                const int low = std::max(0, nearest - reach_), high = std::min(format.MaxLevel(), nearest + reach_);
                auto grow = [&](int level) {
                    offer(others | (level << shift), parent,
                          othersCost + errors.of[ci][static_cast<std::size_t>(level)],
                          MakeCode(format, kControlOf[c], level));
                };
                // The state's own colour is offered once, by red: green's
                // and blue's offers of it would cost the same, and come later.
                for (int level = low; level <= high; ++level)
                    if (c == 0 || level != held[ci]) grow(level);
                if (c == 0 && (held[ci] < low || held[ci] > high)) grow(held[ci]);
            }
        }

        auto cheaper = [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; };
        if (candidates_.size() > keep) {
            std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(keep),
                             candidates_.end(), cheaper);
            candidates_.resize(keep);
        }
        std::sort(candidates_.begin(), candidates_.end(), cheaper);
        next.clear();
        for (std::size_t j = 0; j < candidates_.size(); ++j) {
            next.push_back({ColourOf(candidates_[j].rank), CostOf(candidates_[j].rank)});
            parents_[x * keep + j] = candidates_[j].parent;
            stepCodes_[x * keep + j] = candidates_[j].code;
        }
        if (diffusion) {
            // Each kept state's error at this pixel, against its parent's
            // target, goes on to the next two pixels.
            nextCarried_.clear();
            for (const State& state : next) {
                const std::size_t j = nextCarried_.size();
                const auto parent = static_cast<std::size_t>(candidates_[j].parent);
                const DiffusionState& from = carried_[parent];
                const Levels shown = Unpack(format, state.colour);
                DiffusionState to;
                for (std::size_t c = 0; c < 3; ++c) {
                    const int error = targets_[parent][c] - palette_->grid.Value(static_cast<int>(c), shown[c]);
                    to.ahead[0][c] = from.ahead[1][c] + diffusion->right[0] * error;
                    to.ahead[1][c] = diffusion->right[1] * error;
                    to.error[0][c] = error;
                    to.error[1][c] = from.error[0][c];
                }
                nextCarried_.push_back(to);
            }
            carried_.swap(nextCarried_);
        }
        current.swap(next);
        if (stream) FollowMarks(x, current.size(), codes, settled, *stream);
    }
    std::size_t state = 0;  // the cheapest: states are sorted
    for (std::size_t x = width; x-- > settled;) {
        codes[x] = stepCodes_[x * keep + state];
        state = static_cast<std::size_t>(parents_[x * keep + state]);
    }
    if (stream) stream->Settled(width);
    return current.empty() ? 0 : current[0].cost;
}

}  // namespace ham4q::hamx
