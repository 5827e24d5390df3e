// Big-endian writes into the output file and the ILBM header writer.  The
// writer's context is the OutputFile: the open file and a latch that any
// short write sets, so that a run of writes is tested once at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

// The screen a header names: BMHD's pixel aspect and page size and CAMG's
// display mode id.
struct IlbmScreenValues {
    std::uint8_t xAspect, yAspect;
    std::int16_t pageWidth, pageHeight;
    std::uint32_t modeId;
};

// What the header describes.  The palette entries hold 8-bit levels.
struct IlbmHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;  // bytes of one BODY row, all planes
    bool interlaced = false;
    std::uint8_t planes = 6;  // 6 (HAM6) or 8 (HAM8)
    std::span<const std::uint16_t> paletteRed, paletteGreen, paletteBlue;  // one entry per colour
    // 0 raw rows of rowBytes each; 1 ByteRun1 rows, whose lengths are
    // known only at the end (see FinishIlbmBody).
    std::uint8_t compression = 0;
    // The ANNO text, without a NUL; empty: the classic module's text.
    std::string_view annotation;
    // Unset: the classic module's values (10:11 or 20:11 interlaced, the
    // picture's size, HAM with LACE when interlaced).
    std::optional<IlbmScreenValues> screen;
};

// The BMHD compression values.
inline constexpr std::uint8_t kCompressionNone = 0;
inline constexpr std::uint8_t kCompressionByteRun1 = 1;

// The header of a 16-colour picture: its bytes and the writes that make it.
inline constexpr std::uint32_t kHeaderBytes = 168;
inline constexpr int kHeaderWrites = 76;

// Creates a new temporary file beside outputPath, its name in tempPath,
// and writes the header.  False when the file cannot be created (handle
// untouched) or a write fell short (the file stays open in handle and
// keeps what was written).
bool WriteIlbmHeader(OutputFile& file, const char* outputPath, std::span<char> tempPath,
                     const IlbmHeader& header);

// Closes the file WriteIlbmHeader made.  A complete file is flushed and put
// in target's place; any other is removed, so the target is either
// untouched or the whole new picture.  True when that worked (a partial
// file removed counts as done); the handle and tempPath are cleared.
bool CloseOutputFile(OutputFile& file, std::span<char> tempPath, const char* target, bool complete);

// After the last row of a picture whose BODY length was not known when the
// header was written: the pad byte an odd BODY needs, then the FORM and
// BODY lengths of the header rewritten for bodyBytes bytes of rows.  False
// on a short write or when the file cannot be repositioned.
bool FinishIlbmBody(OutputFile& file, const IlbmHeader& header, std::uint32_t bodyBytes);

}  // namespace ham4q
