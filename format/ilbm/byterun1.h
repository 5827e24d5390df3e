// ByteRun1 (PackBits), both ways: the packing of one ILBM plane row and its
// unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ham4q {

// ByteRun1 of one plane row, of the least length that ByteRun1 allows
// (so never longer than any other packer's output for the same bytes).
std::vector<std::uint8_t> PackByteRun1(std::span<const std::uint8_t> planeRow);

enum class UnpackResult { Ok, DataEnds, Overrun };

// Fills `out` exactly from `in`, starting at `offset` and moving it past
// the bytes used. A run may not reach past the end of `out` (each plane row
// is packed on its own), and the input may not end before `out` is full.
UnpackResult UnpackByteRun1(std::span<const std::uint8_t> in, std::size_t& offset, std::span<std::uint8_t> out);

}  // namespace ham4q
