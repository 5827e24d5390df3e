// The two HAM display modes the quality encoder writes, and the code byte.
// A code's top two bits are its control (0 base colour, 1 modify blue,
// 2 modify red, 3 modify green), the others its data: a base colour number
// or a component's new level. Bit p of a code goes to bitplane p.
#pragma once

#include <cstdint>

namespace ham4q::hamx {

enum class HamMode { Ham6, Ham8 };

struct HamFormat {
    int planes;       // 6 or 8
    int levelBits;    // bits of a modify level: 4 or 6
    int baseColours;  // 16 or 64
    int levelShift;   // 8-bit value of level l is l << levelShift
    int MaxLevel() const { return (1 << levelBits) - 1; }
    // Colours on the grid of levels, packed red, green, blue.
    int GridSize() const { return 1 << (3 * levelBits); }
};

constexpr HamFormat FormatOf(HamMode mode) {
    return mode == HamMode::Ham6 ? HamFormat{6, 4, 16, 4} : HamFormat{8, 6, 64, 2};
}

enum class Control { Base = 0, Blue = 1, Red = 2, Green = 3 };

constexpr std::uint8_t MakeCode(const HamFormat& format, Control control, int data) {
    return static_cast<std::uint8_t>((static_cast<int>(control) << format.levelBits) | data);
}

}  // namespace ham4q::hamx
