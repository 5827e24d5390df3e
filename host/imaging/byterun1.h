// ByteRun1 (PackBits) unpacking of one ILBM plane row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ham4q::host {

enum class UnpackResult { Ok, DataEnds, Overrun };

// Fills `out` exactly from `in`, starting at `offset` and moving it past
// the bytes used. A run may not reach past the end of `out` (each plane row
// is packed on its own), and the input may not end before `out` is full.
UnpackResult UnpackByteRun1(std::span<const std::uint8_t> in, std::size_t& offset, std::span<std::uint8_t> out);

}  // namespace ham4q::host
