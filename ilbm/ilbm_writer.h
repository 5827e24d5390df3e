// Big-endian writes into the output file and the ILBM header writer.
// A short write sets the export state's result to 1; nothing else does.
#pragma once

#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

void WriteByte(HFILE file, std::uint16_t value);
void WriteWord(HFILE file, std::uint16_t value);
void WriteLong(HFILE file, std::uint32_t value);
void WriteBytes(HFILE file, const void* bytes, std::uint16_t count);

// Creates the output file and writes the 168 header bytes.
void WriteIlbmHeader();

}  // namespace ham4q
