// Small pictures made from fuzz input, for the targets that export them:
// first the colour mode and the size, then (after whatever the target
// reads between) an indexed picture's palette and the pixels, painted by
// the rest of the input, repeated.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "host/imaging/image_source.h"

namespace ham4q::fuzz {

struct FuzzPicture {
    imaging::ImageFormat format;
    std::vector<std::uint8_t> pixels;  // format.RowBytes() per row
};

// Grey, indexed or RGB, 1 to `largestSide` pixels each way.
imaging::ImageFormat PictureFormat(FuzzBytes& in, int largestSide);
// The palette of an indexed picture, then the pixels from the rest.
FuzzPicture PaintPicture(FuzzBytes& in, imaging::ImageFormat format);

}  // namespace ham4q::fuzz
