// The facts of the ILBM format that the encoders, the writer, the display
// model and the host's decoder share, each written once: chunk ids, BMHD
// values, CAMG flags and the HAM code that a pixel's bitplanes hold.
// Constants only, so that any layer may include it without the writer.
//
// Chunks: a four-character id, a big-endian 32-bit length, the data and a
// pad byte when the length is odd.
//   FORM  the container: its length, the form type ILBM, then the chunks
//   BMHD  bitmap header, 20 bytes: size, planes, masking, compression,
//         pixel aspect, page size
//   ANNO  annotation text
//   CAMG  the Amiga display mode id, one 32-bit word
//   CMAP  colour map: red, green, blue, one byte each per colour register
//   BODY  the rows; each row holds every plane's row in turn, plane 0 first
//
// Per-row palettes, before the BODY: the colour registers reloaded between
// rows, so that each row shows its own colours; CMAP holds row 0's.
//   SHAM  a version word (0), then for each row 16 words 0x0RGB, one 4-bit
//         level a gun; an interlaced picture has one palette for each pair
//         of rows (the layout of the dynamic colour table note)
//   CTBL  the same without the version word
//   PCHG  palette changes, after the proposal of 1991 (PCHG specs 0.6):
//         a 20-byte header (all words big-endian)
//           0  compression  0 none
//           2  flags        1: 12-bit small changes, 2: 32-bit big changes
//           4  start line   signed, the row the line mask's first bit is
//           6  line count   rows the line mask covers
//           8  changed lines
//          10  lowest register changed, 12 highest, 14 most changes of a row
//          16  total changes, 32 bits
//         then the line mask, (line count + 31) / 32 longwords, bit 31 of
//         the first for start line; then for each marked row in order:
//           small: a byte of changes to registers 0-15, a byte of changes
//                  to 16-31, then a word each: register (of its sixteen)
//                  in the top 4 bits, 0xRGB below
//           big:   a word of changes, then 6 bytes each: register word,
//                  alpha, red, blue, green (this order)
//         A change takes effect from its row on and lasts until changed.
//
// The HAM code: a pixel's bitplanes, plane p in bit p, give one code.  Its
// top two bits are the control, the others its data (HAM6: 4 bits, HAM8: 6):
//   control        HAM6 codes   HAM8 codes   what the pixel shows
//   0 base colour  0x00-0x0F    0x00-0x3F    colour register `data`
//   1 modify blue  0x10-0x1F    0x40-0x7F    } that one gun gets level `data`,
//   2 modify red   0x20-0x2F    0x80-0xBF    } the other two keep what the
//   3 modify green 0x30-0x3F    0xC0-0xFF    } pixel to the left shows
// How each chip set turns levels and registers into colours is in
// display/ham_display.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ham4q {

// Chunk ids, and the form type of a picture.
inline constexpr std::string_view kChunkForm = "FORM";
inline constexpr std::string_view kFormTypeIlbm = "ILBM";
inline constexpr std::string_view kChunkBmhd = "BMHD";
inline constexpr std::string_view kChunkAnno = "ANNO";
inline constexpr std::string_view kChunkCamg = "CAMG";
inline constexpr std::string_view kChunkCmap = "CMAP";
inline constexpr std::string_view kChunkBody = "BODY";
inline constexpr std::string_view kChunkSham = "SHAM";
inline constexpr std::string_view kChunkCtbl = "CTBL";
inline constexpr std::string_view kChunkPchg = "PCHG";

// An id as the 32-bit word the file stores, first character in the top byte.
constexpr std::uint32_t ChunkIdWord(std::string_view id) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3]));
}

// Data lengths of the fixed-size chunks.
inline constexpr std::uint32_t kBmhdBytes = 20;
inline constexpr std::uint32_t kCamgBytes = 4;

// Per-row palette chunks: SHAM's version, its and CTBL's registers a row,
// and PCHG's header, flags and layout.
inline constexpr std::uint16_t kShamVersion = 0;
inline constexpr int kShamRegisters = 16;
inline constexpr std::uint32_t kPchgHeaderBytes = 20;
inline constexpr std::uint16_t kPchgCompressionNone = 0;
inline constexpr std::uint16_t kPchgSmall = 1;  // 12-bit changes, registers 0-31
inline constexpr std::uint16_t kPchgBig = 2;    // 8 bits a gun, any register
inline constexpr int kPchgSmallSet = 16;        // registers a small change's count byte covers
inline constexpr std::uint32_t kPchgBigChangeBytes = 6;

// BMHD masking: none, or a mask plane stored after the picture's planes.
inline constexpr std::uint8_t kMaskingNone = 0;
inline constexpr std::uint8_t kMaskingHasMask = 1;

// BMHD compression: raw rows, or each plane row packed with ByteRun1.
inline constexpr std::uint8_t kCompressionNone = 0;
inline constexpr std::uint8_t kCompressionByteRun1 = 1;

// CAMG display mode flags: hold-and-modify, and interlace.
inline constexpr std::uint32_t kCamgHam = 0x800;
inline constexpr std::uint32_t kCamgLace = 0x4;

// Bytes of one plane row: whole 16-bit words, the bits past the last
// pixel 0.
constexpr std::size_t PlaneRowBytes(int width) { return 2 * ((static_cast<std::size_t>(width) + 15) / 16); }

// The HAM modes: bitplanes, and bits of a code's data.
inline constexpr int kHam6Planes = 6;
inline constexpr int kHam8Planes = 8;
constexpr int HamDataBits(int planes) { return planes - 2; }
inline constexpr int kHam6DataBits = HamDataBits(kHam6Planes);
inline constexpr int kHam8DataBits = HamDataBits(kHam8Planes);
inline constexpr int kHam6BaseColours = 1 << kHam6DataBits;

// A code's top two bits.
enum class HamControl { Base = 0, Blue = 1, Red = 2, Green = 3 };

constexpr std::uint8_t HamCode(HamControl control, int dataBits, int data) {
    return static_cast<std::uint8_t>((static_cast<int>(control) << dataBits) | data);
}
constexpr HamControl ControlOf(int code, int dataBits) { return static_cast<HamControl>(code >> dataBits); }
constexpr int DataOf(int code, int dataBits) { return code & ((1 << dataBits) - 1); }

// The HAM6 modify codes of level 0; level l is the code plus l.
inline constexpr std::uint8_t kHam6ModifyBlue = HamCode(HamControl::Blue, kHam6DataBits, 0);
inline constexpr std::uint8_t kHam6ModifyRed = HamCode(HamControl::Red, kHam6DataBits, 0);
inline constexpr std::uint8_t kHam6ModifyGreen = HamCode(HamControl::Green, kHam6DataBits, 0);
static_assert(kHam6ModifyBlue == 0x10 && kHam6ModifyRed == 0x20 && kHam6ModifyGreen == 0x30);

}  // namespace ham4q
