// BODY rows of a HAM picture: the codes of one row as bitplanes, raw or
// packed with ByteRun1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/ilbm/byterun1.h"
#include "format/ilbm/ilbm_format.h"

namespace ham4q {

// The row's planes 0 to planes - 1 one after the other; bit p of each code
// goes to plane p, the leftmost pixel in bit 7 of a plane row's first byte,
// the bits after the last pixel 0.  planes is 1 to 8.
std::vector<std::uint8_t> PackPlanes(int planes, std::span<const std::uint8_t> codes);

// A packed BODY row: each plane row packed on its own, as ILBM readers
// expect.
std::vector<std::uint8_t> PackRowByteRun1(std::span<const std::uint8_t> planes, std::size_t planeRowBytes);

}  // namespace ham4q
