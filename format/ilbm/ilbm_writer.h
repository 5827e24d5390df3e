// The ILBM header writer.  Its context is the export's IlbmFile
// (ilbm_file.h): the file, its names, and the header's layout, which the
// writer records there for FinishIlbmBody.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/ilbm/ilbm_file.h"
#include "format/ilbm/ilbm_format.h"

namespace ham4q {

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
    std::uint8_t planes = kHam6Planes;                                     // kHam6Planes or kHam8Planes
    std::span<const std::uint16_t> paletteRed, paletteGreen, paletteBlue;  // one entry per colour
    // kCompressionNone: raw rows of rowBytes each; kCompressionByteRun1:
    // packed rows, whose lengths are known only at the end (see
    // FinishIlbmBody).
    std::uint8_t compression = kCompressionNone;
    // The ANNO text, without a NUL; empty: the classic module's text.
    std::string_view annotation;
    // Unset: the classic module's values (10:11 or 20:11 interlaced, the
    // picture's size, HAM with LACE when interlaced).
    std::optional<IlbmScreenValues> screen;
    // A per-row palette chunk (SHAM or PCHG) written after the CMAP, or
    // none when the id is empty; the data as row_palette_chunks.h makes it.
    std::string_view rowPaletteChunk;
    std::span<const std::uint8_t> rowPaletteData;
};

// The header of a 16-colour picture: its bytes and the writes that make it.
inline constexpr std::uint32_t kHeaderBytes = 168;
inline constexpr int kHeaderWrites = 76;

// Creates a new temporary file beside file.target, its name in
// file.tempPath, records the header's size in file.headerBytes and writes
// the header.  False when the file cannot be created (handle untouched) or
// a write fell short (the file stays open and keeps what was written).
bool WriteIlbmHeader(IlbmFile& file, const IlbmHeader& header);

// After the last row of a picture whose BODY length was not known when the
// header was written: the pad byte an odd BODY needs, then the FORM and
// BODY lengths of the header rewritten for bodyBytes bytes of rows.  False
// on a short write, when the file cannot be repositioned, or when no header
// was written into it.
bool FinishIlbmBody(IlbmFile& file, std::uint32_t bodyBytes);

}  // namespace ham4q
