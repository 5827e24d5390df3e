// An independent model of a whole HAM file for small test images: census,
// palette, nearest table, encoder with error diffusion, bitplanes and
// header, written from the file format and the encoding rules, not from
// the module's code.
#pragma once

#include <cstdint>
#include <vector>

namespace ham4q::testing {

struct RgbPixel {
    int r, g, b;
};

// pixels: height rows of width pixels.
std::vector<std::uint8_t> ReferenceHamFile(const std::vector<RgbPixel>& pixels, int width, int height, bool interlaced);

}  // namespace ham4q::testing
