/*
 * Builds the tables that turn a gun's level into its CMAP byte and shown value, and an 8-bit value
 * back into its closest level. GridOf fills them for one mode, chip set and set of low bits.
 * ChooseLowBits builds such grids on trial to compare rounding errors, starting from
 * MiddleLowBits, and its choice is meant to be passed back to GridOf.
 */
#include "modules/quality/engine/level_grid.h"

#include <cstdlib>

namespace ham4q::hamx {

namespace {

// The bits of a byte below the level: 4 for HAM6, 2 for HAM8, whose low bits thus run from 0 to 3.
int KeptBits(HamMode mode) { return 8 - FormatOf(mode).levelBits; }

}  // namespace

GunLowBits MiddleLowBits(HamMode mode) {
    const auto middle = static_cast<std::uint8_t>((1 << KeptBits(mode)) / 2);
    return {middle, middle, middle};
}

LevelGrid GridOf(HamMode mode, display::ChipSet chips, GunLowBits lowBits) {
    const HamFormat format = FormatOf(mode);
    if (mode == HamMode::Ham8) chips = display::ChipSet::Aga;
    // A HAM6 modify shows 17·l on both chip sets, so HAM6's levels are
    // those whatever the chip set, stored with the nibble repeated.
    const bool nibbles = mode == HamMode::Ham6;
    if (nibbles) lowBits = {0, 0, 0};
    LevelGrid grid{format, {chips, format.planes}, lowBits};
    const int shift = KeptBits(mode);
    for (std::size_t c = 0; c < 3; ++c) {
        for (int level = 0; level <= format.MaxLevel(); ++level) {
            const auto at = static_cast<std::size_t>(level);
            const int byte = nibbles ? level * 0x11 : (level << shift) | lowBits[c];
            // Level 5 is stored as 0x55 in HAM6, and as 5 * 4 + 2 = 22 in HAM8 with low bits 2.
            grid.cmapByte[c][at] = static_cast<std::uint8_t>(byte);
            grid.value[c][at] = display::RegisterValue(grid.display, grid.cmapByte[c][at]);
        }
        for (int v = 0; v < 256; ++v) {
            // Only a strictly smaller distance replaces the best, so a value halfway between two
            // levels goes to the lower.
            int best = 0;
            for (int level = 1; level <= format.MaxLevel(); ++level)
                if (std::abs(v - grid.value[c][static_cast<std::size_t>(level)]) <
                    std::abs(v - grid.value[c][static_cast<std::size_t>(best)]))
                    best = level;
            grid.nearest[c][static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best);
        }
    }
    return grid;
}

GunLowBits ChooseLowBits(HamMode mode, const ChannelCounts& counts) {
    if (mode == HamMode::Ham6) return {0, 0, 0};
    auto roundingError = [&](std::size_t c, int low) {
        // The trial value sits in gun 0 whichever gun is being judged; only the counts are taken
        // from gun c.
        const LevelGrid grid = GridOf(mode, display::ChipSet::Aga, {static_cast<std::uint8_t>(low), 0, 0});
        std::uint64_t error = 0;
        for (int v = 0; v < 256; ++v) {
            const auto d = static_cast<std::uint64_t>(std::abs(v - grid.Value(0, grid.Nearest(0, v))));
            error += counts[c][static_cast<std::size_t>(v)] * d * d;
        }
        return error;
    };
    // The middle unless another is strictly better, so a flat or empty
    // picture keeps it.
    GunLowBits chosen = MiddleLowBits(mode);
    for (std::size_t c = 0; c < 3; ++c) {
        std::uint64_t least = roundingError(c, chosen[c]);
        for (int low = 0; low < (1 << KeptBits(mode)); ++low)
            if (const std::uint64_t error = roundingError(c, low); error < least) {
                least = error;
                chosen[c] = static_cast<std::uint8_t>(low);
            }
    }
    return chosen;
}

}  // namespace ham4q::hamx
