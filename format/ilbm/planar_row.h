// A BODY row from one code per pixel: plane k holds bit k of each pixel's
// code, the planes one after the other, planeStride bytes apart; in a plane
// row the leftmost pixel is the most significant bit of the first byte.
#pragma once

#include <cstdint>

namespace ham4q {

// Packs planeBytes bytes per plane for `planes` planes, 1 to 8.  codes holds
// planeBytes * 8 entries: one per pixel, then zeros up to the end of the
// plane row, so that the bits past the last pixel come out 0.
void PackPlanes(const std::uint8_t* codes, std::int32_t planeBytes, int planes, std::int32_t planeStride,
                std::uint8_t* row);

}  // namespace ham4q
