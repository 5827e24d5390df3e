// A plain 8-bit RGB picture: what the HAM decoder produces, what the PNG
// writer takes, and what PSNR compares.
#pragma once

#include <cstdint>
#include <vector>

#include "host/imaging/image_source.h"

namespace ham4q::imaging {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, red, green, blue per pixel

    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// Any image source as RGB: grayscale levels are repeated, indexed pixels
// looked up in the format's tables.
RgbImage ToRgb(ImageSource& source);

}  // namespace ham4q::imaging
