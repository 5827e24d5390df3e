/*
 * Builds the level tables for a mode and chip set, first the CMAP byte and shown value of each
 * level, then from those the nearest level to every 8-bit value.
 */
#include "hamx/level_grid.h"

#include <cstdlib>

namespace ham4q::hamx {

LevelGrid GridOf(HamMode mode, display::ChipSet chips) {
    const HamFormat format = FormatOf(mode);
    // Must come before the grid is built: level * 0x11 fits a byte for levels up to 15, not up to
    // 63.
    if (mode == HamMode::Ham8) chips = display::ChipSet::Aga;
    LevelGrid grid{format, {chips, format.planes}};
    const int shift = 8 - format.levelBits;
    const int middleOfStep = (1 << shift) / 2;
    for (int level = 0; level <= format.MaxLevel(); ++level) {
        const auto at = static_cast<std::size_t>(level);
        grid.cmapByte[at] = static_cast<std::uint8_t>(chips == display::ChipSet::Ocs ? level * 0x11
                                                                                     : (level << shift) | middleOfStep);
        grid.value[at] = display::RegisterValue(grid.display, grid.cmapByte[at]);
    }
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        // The strict comparison gives a tie to the lower level: with HAM6 on AGA, 16 lies between
        // 8 and 24 and gets level 0.
        for (int level = 1; level <= format.MaxLevel(); ++level)
            if (std::abs(v - grid.Value(level)) < std::abs(v - grid.Value(best))) best = level;
        grid.nearest[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(best);
    }
    return grid;
}

}  // namespace ham4q::hamx
