// The data of the per-row palette chunks (their layout is in
// ilbm_format.h), made from every row's colour registers: three bytes a
// register, red, green and blue, as a CMAP holds them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ham4q {

using RowRegisters = std::vector<std::uint8_t>;  // 3 bytes a register

// SHAM: the version word, then each palette's 16 registers as 0x0RGB,
// the top nibble of each byte. Every palette must hold 16 registers.
std::vector<std::uint8_t> ShamChunkData(std::span<const RowRegisters> palettes);

// PCHG with no compression: row 0 shows the CMAP (palettes[0]) and every
// later row changes the registers that differ from the row above.
// `small`: 12-bit changes of the top nibbles, for at most 32 registers;
// else 8 bits a gun (alpha 0).
std::vector<std::uint8_t> PchgChunkData(std::span<const RowRegisters> palettes, bool small);

}  // namespace ham4q
