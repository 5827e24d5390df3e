// The output file: its context, the big-endian writes into it, and the
// close that puts a complete file in place.  The context is the open file
// and a latch that any short write sets, so that a run of writes is tested
// once at its end.
#pragma once

#include <cstdint>
#include <span>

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

// Closes the file WriteIlbmHeader made.  A complete file is flushed and put
// in target's place; any other is removed, so the target is either
// untouched or the whole new picture.  True when that worked (a partial
// file removed counts as done); the handle and tempPath are cleared.
bool CloseOutputFile(OutputFile& file, std::span<char> tempPath, const char* target, bool complete);

}  // namespace ham4q
