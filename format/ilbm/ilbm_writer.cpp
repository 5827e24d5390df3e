// The ILBM header: FORM, BMHD, ANNO, CAMG, CMAP and the BODY chunk header,
// 168 bytes in all.  The BODY rows follow from the row driver.
//
//   Offset  Bytes  Field                 Value
//   0       4      chunk id              "FORM"
//   4       4      FORM length           160 + rowBytes * height
//   8       4      form type             "ILBM"
//   12      4      chunk id              "BMHD"
//   16      4      chunk length          20
//   20      2      width                 low 16 bits of width
//   22      2      height                low 16 bits of height
//   24      2      x origin              0
//   26      2      y origin              0
//   28      1      planes                6
//   29      1      masking               0 (none)
//   30      1      compression           0 (none)
//   31      1      pad                   0
//   32      2      transparent colour    0
//   34      1      x aspect              20 interlaced, else 10
//   35      1      y aspect              11
//   36      2      page width            as offset 20
//   38      2      page height           as offset 22
//   40      4      chunk id              "ANNO"
//   44      4      chunk length          44
//   48      44     annotation            the text below, no NUL
//   92      4      chunk id              "CAMG"
//   96      4      chunk length          4
//   100     4      display mode          0x804 interlaced (HAM | LACE), else 0x800
//   104     4      chunk id              "CMAP"
//   108     4      chunk length          48
//   112     48     colour map            red, green, blue of base colours 0-15
//   160     4      chunk id              "BODY"
//   164     4      chunk length          rowBytes * height
//   168     ...    rows                  height rows of rowBytes bytes
//
// The 160 is everything after the FORM length up to the rows.  All chunk
// lengths are even, so no chunk needs a pad byte.
//
// The same writer serves the quality module's pictures: 8 planes and 64
// colours for HAM8, its own annotation (padded when odd), ByteRun1 rows,
// whose BODY and FORM lengths FinishIlbmBody puts in at the end, and, for
// a chosen screen, that screen's aspect, page size and mode id in place of
// the values above; and a per-row palette chunk between CMAP and BODY.
//
// The header goes into a new temporary file beside the target, never into
// the target itself: the module renames it over the target only once the
// last row is in, so a failed or cancelled export leaves the target as it
// was.
//
// The writes come in groups, each tested once at its end: a short write
// stops the header before the next group, so a failing disk gets no more
// writes than that (the tests of the write faults rely on this order).
#include "format/ilbm/ilbm_writer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace ham4q {
namespace {

constexpr char kAnnotation[] = "Written by Kelvo Vandrelle HAM export (V2.5)";
constexpr std::uint16_t kAnnotationLength = sizeof kAnnotation - 1;
static_assert(kAnnotationLength == 44);

// Everything after the FORM length up to the rows, less the colour map
// and the annotation's text.
constexpr std::uint32_t kHeaderWithoutColoursAndText = 68;

// The annotation chunk's bytes after its header, with the pad byte of an
// odd text.
std::uint32_t AnnotationBytes(const IlbmHeader& header) {
    const auto length =
        static_cast<std::uint32_t>(header.annotation.empty() ? kAnnotationLength : header.annotation.size());
    return length + (length & 1);
}

// The per-row palette chunk with its header and pad byte, or 0.
std::uint32_t RowPaletteBytes(const IlbmHeader& header) {
    if (header.rowPaletteChunk.empty()) return 0;
    const auto length = static_cast<std::uint32_t>(header.rowPaletteData.size());
    return 8 + length + (length & 1);
}

// Everything before the rows, up to and including the BODY length.
std::uint32_t HeaderBytes(const IlbmHeader& header) {
    const auto colours = static_cast<std::uint32_t>(header.paletteRed.size());
    return 8 + kHeaderWithoutColoursAndText + AnnotationBytes(header) + 3 * colours + RowPaletteBytes(header);
}

}  // namespace

bool WriteIlbmHeader(IlbmFile& ilbm, const IlbmHeader& header) {
    const HFILE opened = OpenTempFileBeside(ilbm.target, ilbm.tempPath, static_cast<UINT>(sizeof ilbm.tempPath));
    if (opened == HFILE_ERROR) return false;
    ilbm.headerBytes = HeaderBytes(header);
    OutputFile& file = ilbm.output;
    file.handle = opened;
    file.shortWrite = false;
    const auto GroupFailed = [&file] { return file.shortWrite; };

    const bool interlaced = header.interlaced;
    const auto colours = static_cast<std::uint32_t>(header.paletteRed.size());
    // Both products keep their low 32 bits, as the length fields do.
    const std::uint32_t bodyLength =
        static_cast<std::uint32_t>(header.rowBytes) * static_cast<std::uint32_t>(header.height);
    const auto width = static_cast<std::uint16_t>(header.width);
    const auto height = static_cast<std::uint16_t>(header.height);
    const std::string_view annotation =
        header.annotation.empty() ? std::string_view(kAnnotation, kAnnotationLength) : header.annotation;
    const auto annotationLength = static_cast<std::uint16_t>(annotation.size());
    const std::uint32_t annotationPad = annotationLength & 1;

    WriteLong(file, ChunkIdWord(kChunkForm));
    if (GroupFailed()) return false;
    WriteLong(file, ilbm.FormLength(bodyLength));
    if (GroupFailed()) return false;
    WriteLong(file, ChunkIdWord(kFormTypeIlbm));
    WriteLong(file, ChunkIdWord(kChunkBmhd));
    WriteLong(file, kBmhdBytes);
    if (GroupFailed()) return false;
    WriteWord(file, width);
    WriteWord(file, height);
    WriteWord(file, 0);
    WriteWord(file, 0);
    if (GroupFailed()) return false;
    WriteByte(file, header.planes);
    WriteByte(file, kMaskingNone);
    WriteByte(file, header.compression);
    WriteByte(file, 0);  // pad
    if (GroupFailed()) return false;
    WriteWord(file, 0);  // transparent colour
    if (GroupFailed()) return false;
    WriteByte(file, header.screen ? header.screen->xAspect : interlaced ? 20 : 10);
    WriteByte(file, header.screen ? header.screen->yAspect : 11);
    if (GroupFailed()) return false;
    WriteWord(file, header.screen ? static_cast<std::uint16_t>(header.screen->pageWidth) : width);
    WriteWord(file, header.screen ? static_cast<std::uint16_t>(header.screen->pageHeight) : height);
    if (GroupFailed()) return false;
    WriteLong(file, ChunkIdWord(kChunkAnno));
    if (GroupFailed()) return false;
    WriteLong(file, annotationLength);
    if (GroupFailed()) return false;
    WriteBytes(file, annotation.data(), annotationLength);
    if (annotationPad) WriteByte(file, 0);
    if (GroupFailed()) return false;
    WriteLong(file, ChunkIdWord(kChunkCamg));
    WriteLong(file, kCamgBytes);
    if (GroupFailed()) return false;
    WriteLong(file, header.screen ? header.screen->modeId : interlaced ? kCamgHam | kCamgLace : kCamgHam);
    if (GroupFailed()) return false;
    WriteLong(file, ChunkIdWord(kChunkCmap));
    if (GroupFailed()) return false;
    WriteLong(file, 3 * colours);
    if (GroupFailed()) return false;
    for (std::uint32_t colour = 0; colour < colours; ++colour) {
        WriteByte(file, header.paletteRed[colour]);
        WriteByte(file, header.paletteGreen[colour]);
        WriteByte(file, header.paletteBlue[colour]);
        if (GroupFailed()) return false;
    }
    if (!header.rowPaletteChunk.empty()) {
        const auto length = static_cast<std::uint32_t>(header.rowPaletteData.size());
        WriteLong(file, ChunkIdWord(header.rowPaletteChunk));
        WriteLong(file, length);
        if (GroupFailed()) return false;
        // In pieces the 16-bit write count can take.
        for (std::uint32_t at = 0; at < length;) {
            const std::uint32_t piece = std::min<std::uint32_t>(length - at, 0x8000);
            WriteBytes(file, header.rowPaletteData.data() + at, static_cast<std::uint16_t>(piece));
            if (GroupFailed()) return false;
            at += piece;
        }
        if (length & 1) WriteByte(file, 0);
        if (GroupFailed()) return false;
    }
    WriteLong(file, ChunkIdWord(kChunkBody));
    if (GroupFailed()) return false;
    WriteLong(file, bodyLength);
    return !GroupFailed();
}

bool FinishIlbmBody(IlbmFile& ilbm, std::uint32_t bodyBytes) {
    OutputFile& file = ilbm.output;
    if (file.handle == 0 || ilbm.headerBytes == 0) return false;
    file.shortWrite = false;
    if (bodyBytes & 1) WriteByte(file, 0);
    if (_llseek(file.handle, 4, 0) != 4) return false;
    WriteLong(file, ilbm.FormLength(bodyBytes));
    const auto bodyLengthAt = static_cast<LONG>(ilbm.BodyLengthAt());
    if (_llseek(file.handle, bodyLengthAt, 0) != bodyLengthAt) return false;
    WriteLong(file, bodyBytes);
    return !file.shortWrite;
}

}  // namespace ham4q
