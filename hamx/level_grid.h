// The levels the quality encoder works in, as the display it targets shows
// them. Every colour the encoder makes is on this grid, so its search
// state stays one level per gun:
// - OCS HAM6: level l shows as 17·l and is stored in the CMAP as l·0x11.
// - AGA (HAM6 and HAM8): every CMAP byte of the palette carries the same
//   low bits, the middle of a level's step (HAM6 8, HAM8 2), so level l
//   shows as (l << (8 - level bits)) | those bits: a modify code keeps the
//   low bits of the colour to its left, which are always those, and the
//   row's start is colour 0, which has them too. The grid then reaches
//   from half a step above 0 to half a step below 256.
#pragma once

#include <array>
#include <cstdint>

#include "display/ham_display.h"
#include "hamx/ham_format.h"

namespace ham4q::hamx {

struct LevelGrid {
    HamFormat format;
    display::HamDisplay display;
    std::array<std::uint8_t, 64> value{};     // what level l shows, in 8 bits
    std::array<std::uint8_t, 64> cmapByte{};  // what the CMAP stores for it
    std::array<std::uint8_t, 256> nearest{};  // the level closest to each 8-bit value

    int Value(int level) const { return value[static_cast<std::size_t>(level)]; }
    int Nearest(int v) const { return nearest[static_cast<std::size_t>(v)]; }
    int Step() const { return value[1] - value[0]; }  // the 8-bit distance of adjacent levels
};

// The grid of `mode` on `chips`; HAM8 is always shown as AGA shows it.
LevelGrid GridOf(HamMode mode, display::ChipSet chips);

}  // namespace ham4q::hamx
