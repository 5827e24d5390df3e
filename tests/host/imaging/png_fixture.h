// Test helper: small PNG files of any colour type and depth, written with
// libpng from rows already in PNG's own sample layout.
#pragma once

#include <cstdint>
#include <vector>

namespace ham4q::imaging::testing {

struct PngFixture {
    int width = 0;
    int height = 0;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows;     // height rows of packed samples, big-endian for 16 bits
    std::vector<std::uint8_t> palette;  // red, green, blue per entry
};

std::vector<std::uint8_t> MakePng(const PngFixture& fixture);

// An 8-bit grey PNG of one level, quickly compressed: small on disk
// whatever its size in pixels.
std::vector<std::uint8_t> MakeFlatPng(int width, int height, std::uint8_t level);

}  // namespace ham4q::imaging::testing
