// Reducing samples to 8 bits, rounding as the reference decoders do.
#pragma once

#include <cstdint>

namespace ham4q::imaging {

// A sample 0..maxval to 0..255, as netpbm rescales (nearest level).
inline std::uint8_t ScaleToByte(std::uint32_t value, std::uint32_t maxval) {
    return static_cast<std::uint8_t>((value * 255u + maxval / 2) / maxval);
}

// A 16-bit sample to 8 bits, rounded exactly as libpng's png_set_scale_16,
// netpbm's `pamdepth 255` and ImageMagick's `-set depth 8` reduce it.
inline std::uint8_t Scale16ToByte(std::uint32_t value) {
    return static_cast<std::uint8_t>((value * 255u + 32895u) >> 16);
}

}  // namespace ham4q::imaging
