// The two HAM display modes the quality encoder writes, and the code byte
// (its layout is in display/ham_display.h): the top two bits the control,
// the others a base colour number or a gun's new level.
#pragma once

#include <cstdint>

#include "display/ham_display.h"

namespace ham4q::hamx {

enum class HamMode { Ham6, Ham8 };

using display::Control;

struct HamFormat {
    int planes;       // 6 or 8
    int levelBits;    // bits of a modify level: 4 or 6
    int baseColours;  // 16 or 64
    int MaxLevel() const { return (1 << levelBits) - 1; }
    // Colours on the grid of levels, packed red, green, blue.
    int GridSize() const { return 1 << (3 * levelBits); }
};

constexpr HamFormat FormatOf(HamMode mode) {
    return mode == HamMode::Ham6 ? HamFormat{6, 4, 16} : HamFormat{8, 6, 64};
}

constexpr std::uint8_t MakeCode(const HamFormat& format, Control control, int data) {
    return static_cast<std::uint8_t>((static_cast<int>(control) << format.levelBits) | data);
}

}  // namespace ham4q::hamx
