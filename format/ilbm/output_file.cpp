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
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    WriteAll(file, bytes, 2);
}

void WriteLong(OutputFile& file, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    WriteAll(file, bytes, 4);
}

void WriteBytes(OutputFile& file, const void* bytes, std::uint16_t count) { WriteAll(file, bytes, count); }

}  // namespace ham4q
