// The decoder the quality encoder optimises for: the HAM display as
// `ham4q view` and netpbm's ilbmtoppm show it.
// - Every row starts from black (0, 0, 0).
// - A base-colour code k shows colour map entry k's three bytes as they
//   stand.
// - A modify code sets the high bits of one component to its level
//   (HAM6: the high nibble, HAM8: the high six bits) and keeps that
//   component's other low bits from the colour to its left.
// The encoder's colour maps have those low bits zero, so every colour it
// produces is on the grid of levels: level l shows as l << levelShift.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "hamx/ham_format.h"

namespace ham4q::hamx {

using Rgb8 = std::array<std::uint8_t, 3>;  // red, green, blue

// The colour after `code`, with `held` the colour to its left; `colourMap`
// holds three bytes per base colour and must cover the code's index.
Rgb8 ApplyCode(const HamFormat& format, Rgb8 held, std::uint8_t code, std::span<const std::uint8_t> colourMap);

// One row of codes as 8-bit RGB, three bytes per pixel into `out`.
void DecodeRow(const HamFormat& format, std::span<const std::uint8_t> codes, std::span<const std::uint8_t> colourMap,
               std::span<std::uint8_t> out);

}  // namespace ham4q::hamx
