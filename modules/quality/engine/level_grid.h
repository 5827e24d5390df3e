// The levels the quality encoder works in, as the display it targets shows
// them. Every colour the encoder makes is on this grid, so its search
// state stays one level per gun:
// - HAM6, OCS and AGA: a modify code shows level l as 17·l on both chip
//   sets, so level l is stored in the CMAP as l·0x11 and shows as 17·l.
// - HAM8 (AGA): every CMAP byte of one gun carries the same two low bits,
//   so level l shows as (l << 2) | the gun's low bits: a modify code keeps
//   the low bits of the colour to its left, which are always those, and
//   the row's start is colour 0, which has them too. The low bits are
//   chosen per gun for the picture (ChooseLowBits): the middle of a step
//   for most, 0 for a picture with much black, 3 for one with much white.
#pragma once

#include <array>
#include <cstdint>

#include "format/display/ham_display.h"
#include "modules/quality/engine/ham_format.h"

namespace ham4q::hamx {

using GunLowBits = std::array<std::uint8_t, 3>;                       // red, green, blue
using ChannelCounts = std::array<std::array<std::uint64_t, 256>, 3>;  // pixels per 8-bit value of each gun

struct LevelGrid {
    HamFormat format;
    display::HamDisplay display;
    GunLowBits lowBits{};                                    // HAM8: the low bits of every CMAP byte of each gun
    std::array<std::array<std::uint8_t, 64>, 3> value{};     // what level l of gun c shows, in 8 bits
    std::array<std::array<std::uint8_t, 64>, 3> cmapByte{};  // what the CMAP stores for it
    std::array<std::array<std::uint8_t, 256>, 3> nearest{};  // the level closest to each 8-bit value

    int Value(int c, int level) const { return value[static_cast<std::size_t>(c)][static_cast<std::size_t>(level)]; }
    int Nearest(int c, int v) const { return nearest[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)]; }
    int Step() const { return value[0][1] - value[0][0]; }  // the 8-bit distance of adjacent levels
};

// The middle of a level's step: AGA's low bits when nothing is known of
// the picture.
GunLowBits MiddleLowBits(HamMode mode);

// The grid of `mode` on `chips` (HAM8 is always shown as AGA shows it);
// `lowBits` matter only for HAM8.
LevelGrid GridOf(HamMode mode, display::ChipSet chips, GunLowBits lowBits);
inline LevelGrid GridOf(HamMode mode, display::ChipSet chips) { return GridOf(mode, chips, MiddleLowBits(mode)); }

// For each gun, the low bits whose grid leaves the least squared rounding
// error over the picture's values (HAM8; HAM6 has none).
GunLowBits ChooseLowBits(HamMode mode, const ChannelCounts& counts);

}  // namespace ham4q::hamx
