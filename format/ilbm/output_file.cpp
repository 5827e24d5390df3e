// Big-endian writes into the output file.  Each routine makes exactly one
// _lwrite; anything but the full count (a short write or HFILE_ERROR)
// latches shortWrite, so a run of writes is checked once at its end.
#include "format/ilbm/output_file.h"

namespace ham4q {
namespace {

void WriteAll(OutputFile& file, const void* bytes, UINT count) {
    if (_lwrite(file.handle, bytes, count) != count) file.shortWrite = true;
}

}  // namespace

void WriteByte(OutputFile& file, std::uint16_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    WriteAll(file, &byte, 1);
}

void WriteWord(OutputFile& file, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value)};
    WriteAll(file, bytes, 2);
}

void WriteLong(OutputFile& file, std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    WriteAll(file, bytes, 4);
}

void WriteBytes(OutputFile& file, const void* bytes, std::uint16_t count) {
    WriteAll(file, bytes, count);
}

bool CloseOutputFile(OutputFile& file, std::span<char> tempPath, const char* target, bool complete) {
    const bool flushed = !complete || _lcommit(file.handle) != HFILE_ERROR;
    const bool closed = _lclose(file.handle) != HFILE_ERROR;
    file.handle = 0;
    bool ok = flushed && closed;
    // Puts the file in place, or removes it when it is not to be kept.
    const bool keep = complete && ok;
    const bool placed = ReplaceWithTempFile(tempPath.data(), keep ? target : nullptr) != HFILE_ERROR;
    if (keep) ok = placed;
    tempPath[0] = '\0';
    return ok;
}

}  // namespace ham4q
