// The output file and the big-endian writes into it.  The file is the open
// handle and a latch that any short write sets, so that a run of writes is
// tested once at its end; the export's whole file, with its names and
// header layout, is the IlbmFile (ilbm_file.h).
#pragma once

#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

struct OutputFile {
    HFILE handle = 0;         // 0 whenever no output file is open
    bool shortWrite = false;  // set by a short write; only the owner clears it
};

void WriteByte(OutputFile& file, std::uint16_t value);
void WriteWord(OutputFile& file, std::uint16_t value);
void WriteLong(OutputFile& file, std::uint32_t value);
void WriteBytes(OutputFile& file, const void* bytes, std::uint16_t count);

}  // namespace ham4q
