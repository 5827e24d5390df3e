// The two HAM display modes the quality encoder writes, and the code byte
// (its layout is in ilbm/ilbm_format.h): the top two bits the control,
// the others a base colour number or a gun's new level.
#pragma once

#include <cstdint>

#include "format/ilbm/ilbm_format.h"

namespace ham4q::hamx {

enum class HamMode { Ham6, Ham8 };

struct HamFormat {
    int planes;       // 6 or 8
    int levelBits;    // bits of a modify level: 4 or 6
    int baseColours;  // 16 or 64
    int MaxLevel() const { return (1 << levelBits) - 1; }
    // Colours on the grid of levels, packed red, green, blue.
    int GridSize() const { return 1 << (3 * levelBits); }
};

constexpr HamFormat FormatOf(HamMode mode) {
    const int planes = mode == HamMode::Ham6 ? kHam6Planes : kHam8Planes;
    return HamFormat{planes, HamDataBits(planes), 1 << HamDataBits(planes)};
}

constexpr std::uint8_t MakeCode(const HamFormat& format, HamControl control, int data) {
    return HamCode(control, format.levelBits, data);
}

}  // namespace ham4q::hamx
