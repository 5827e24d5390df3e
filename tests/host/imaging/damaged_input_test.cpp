// Damaged, cut and lying pictures are refused with a reason, before any
// allocation the file cannot justify; inputs without a size are read with
// a bound; standard input works.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/imaging/file_bytes.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/pnm_reader.h"
#include "host/imaging/rgb_image.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes pictures that are cut short, lie about their size or break their format's rules, opens
// them and compares the failure and the exact error text with what is expected. Some come from
// netpbm and ImageMagick commands run in the scratch directory; others are put together byte by
// byte by the helpers, which keep the rest of the file well formed so that one defect is what gets
// reported. Further tests cover pipes, standard input and files without a size. Where memory
// matters, the picture is opened in a child process with its address space capped, because the cap
// cannot be taken back. The pipe test sets a process-wide stop and signal handler and has to undo
// both.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Where each format's pixel data begins (the "header only" cut).
std::size_t PnmHeader(const Bytes& b, std::size_t raster) { return b.size() - raster; }
// The file states at byte 10 where its pixels start, so a palette of any size is counted in.
std::size_t BmpHeader(const Bytes& b) { return Le32(b, 10); }
// The fixed 18 bytes, the identification text, then the colour map: its number of entries times
// the bytes of one entry, with the bits rounded up. 256 entries of 24 bits add 768 bytes.
std::size_t TgaHeader(const Bytes& b) { return 18 + b[0] + (b[5] | (b[6] << 8)) * ((b[7] + 7) / 8); }
// The low three bits of the flags give the size of the global colour table: 7 means 3 << 8, or 768
// bytes, and a header of 781. With the top bit clear there is no table and the header is 13 bytes.
std::size_t GifHeader(const Bytes& b) { return 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0); }
std::size_t JpegHeader(const Bytes& b) {  // just past the first scan's header
    // Starts after the two bytes of the opening marker and looks for FF DA. The two bytes after
    // that marker hold a big-endian length that includes themselves, so a marker at 600 with
    // length 12 ends at 614. The bound keeps both length bytes inside the file.
    for (std::size_t i = 2; i + 3 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xDA) return i + 2 + ((b[i + 2] << 8) | b[i + 3]);
    // Without a scan the whole size comes back, which the check that a cut is shorter than the
    // file then rejects.
    return b.size();
}

// One picture to make and cut. The command has to leave its result under the name in `file`.
struct Fixture {
    const char* what;
    const char* file;
    const char* command;  // from src.ppm (37 x 29) and src.pgm
    // Given the bytes of the whole file, returns how many of them to keep for the "header only"
    // cut.
    std::function<std::size_t(const Bytes&)> header;
    std::size_t trailingSpace = 0;  // a plain PNM ends in " \n", which carries nothing
};

using DamagedInputTest = ScratchDirTest;

TEST_F(DamagedInputTest, EveryFormatCutAnywhereIsRefused) {
    RgbImage source{37, 29, {}};
    // Multiplying by 37 modulo the prime 251 runs through all values from 0 to 250 in scattered
    // order, so the encoders get varied data and not a flat picture.
    for (int i = 0; i < 37 * 29 * 3; ++i) source.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 251));
    Write("src.ppm", MakePpm(source));
    // The grey source has to exist before the loop, as several of the commands read it.
    ASSERT_TRUE(Run("ppmtopgm src.ppm > src.pgm"));
    const auto png = [](const Bytes&) { return std::size_t{33}; };  // signature and IHDR
    // Signature, version, reserved bytes, channels, height, width, depth and mode add up to 26
    // bytes.
    const auto psd = [](const Bytes&) { return std::size_t{26}; };
    // For the raw formats the raster size is known and is taken off the end: 3219 bytes for RGB,
    // 2146 for the 16-bit grey because maxval 1000 needs two bytes a sample, and 145 for the
    // bitmap, whose 37 pixels fill 5 bytes a row.
    const std::vector<Fixture> fixtures = {
        {"raw PPM", "a.ppm", "cp src.ppm a.ppm", [](const Bytes& b) { return PnmHeader(b, 37 * 29 * 3); }},
        {"16-bit PGM", "a.pgm", "pamdepth 1000 src.pgm > a.pgm",
         [](const Bytes& b) { return PnmHeader(b, 37 * 29 * 2); }},
        {"raw PBM", "a.pbm", "pamditherbw src.pgm | pamtopnm > a.pbm",
         [](const Bytes& b) { return PnmHeader(b, 5 * 29); }},
        {"PAM", "a.pam", "pamtopam < src.ppm > a.pam", [](const Bytes& b) { return PnmHeader(b, 37 * 29 * 3); }},
        // One byte short, its last number is cut and runs into the end of the file.
        {"plain PGM", "a.pgm", "pnmtopnm -plain src.pgm > a.pgm", [](const Bytes&) { return std::size_t{12}; }, 2},
        {"PNG", "a.png", "convert-im6.q16 src.ppm a.png", png},
        {"interlaced PNG", "a.png", "convert-im6.q16 src.ppm -interlace PNG a.png", png},
        {"JPEG", "a.jpg", "convert-im6.q16 src.ppm a.jpg", JpegHeader},
        {"progressive JPEG", "a.jpg", "convert-im6.q16 src.ppm -interlace JPEG a.jpg", JpegHeader},
        {"GIF", "a.gif", "pnmquant 256 src.ppm | pamtogif > a.gif", GifHeader},
        {"BMP", "a.bmp", "ppmtobmp src.ppm > a.bmp", BmpHeader},
        {"BMP RLE8", "a.bmp", "convert-im6.q16 src.ppm -colors 100 -type Palette -compress RLE bmp3:a.bmp", BmpHeader},
        {"TGA", "a.tga", "pamtotga -rgb -norle src.ppm > a.tga", TgaHeader},
        {"TGA RLE", "a.tga", "pamtotga -rgb src.ppm > a.tga", TgaHeader},
        {"PSD", "a.psd", "convert-im6.q16 src.ppm -compress None a.psd", psd},
        {"PSD PackBits", "a.psd", "convert-im6.q16 src.ppm -compress RLE a.psd", psd},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.what);
        // The tools have to be installed: a command that fails ends the test here.
        ASSERT_TRUE(Run(f.command)) << f.command;
        const Bytes whole = Read(f.file);
        std::string error;
        // The uncut file must open first; otherwise a refusal of its cuts would prove nothing
        // about cutting.
        ASSERT_TRUE(OpenImage(Path(f.file), error)) << "the whole file: " << error;
        struct Cut {
            const char* where;
            std::size_t size;
        };
        // The last cut also drops the space that carries nothing: a plain PGM of N bytes is cut to
        // N - 3, inside its last number. Cut to N - 1 it would still hold every sample.
        const std::vector<Cut> cuts = {{"header only", f.header(whole)},
                                       {"half", whole.size() / 2},
                                       {"one byte short", whole.size() - 1 - f.trailingSpace}};
        for (const auto& cut : cuts) {
            ASSERT_LT(cut.size, whole.size()) << cut.where;
            // Written under a name of its own, leaving the whole file as the command made it.
            const auto path = Write(std::string("cut-") + f.file, Bytes(whole.begin(), whole.begin() + cut.size));
            const OpenedImage opened = OpenImage(path);
            EXPECT_FALSE(opened.image) << cut.where << " (" << cut.size << " of " << whole.size() << " bytes) was read";
            // Damage must be told apart from the other failures, such as running out of memory.
            EXPECT_EQ(opened.failure, OpenFailure::Unreadable) << cut.where;
            EXPECT_FALSE(opened.error.empty()) << cut.where;
        }
    }
}

// A chunk of a PNG: length, type, data, CRC.
void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
    // PNG numbers are big-endian, so the highest byte goes first.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length has been written.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

Bytes InterlacedPngClaiming(std::uint32_t side) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (std::uint32_t value : {side, side})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<std::uint8_t>(value >> shift));
    // 8 bits a sample, RGB, the standard compression and filter methods, and interlacing switched
    // on.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 1});
    AppendChunk(png, "IHDR", ihdr);
    // The data is a valid compressed stream with a right checksum, but it inflates to 64 bytes,
    // far less than the header asks for. What is wrong is the amount and nothing else.
    const Bytes zeros(64, 0);
    Bytes packed(compressBound(zeros.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, zeros.data(), zeros.size());
    // compressBound gave room for the worst case; the buffer is cut back to what compress wrote,
    // or the chunk would end in stray bytes.
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// A BMP with a 40-byte header; `table` (palette or bit-field masks) and
// `data` follow it.
Bytes MakeBmp(std::uint32_t width, std::uint32_t height, std::uint32_t planes, std::uint32_t bits,
              std::uint32_t compression, std::uint32_t colours, const Bytes& table, const Bytes& data) {
    Bytes bmp = {'B', 'M'};
    // Appends the low `bytes` bytes of the value, lowest first, as BMP stores its numbers.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // 14 bytes of file header and 40 of picture header come before the table. With a palette of
    // 1024 bytes the data starts at 1078.
    const auto offset = static_cast<std::uint32_t>(54 + table.size());
    // The fields must be put in the order of the format, since nothing but their position names
    // them. Rows are not padded here: the caller's data has to include the fill to four bytes, as
    // {1, 2, 3, 0} does for one 24-bit pixel.
    put(offset + static_cast<std::uint32_t>(data.size()), 4), put(0, 4), put(offset, 4);
    put(40, 4), put(width, 4), put(height, 4), put(planes, 2), put(bits, 2), put(compression, 4);
    put(0, 4), put(0, 4), put(0, 4), put(colours, 4), put(0, 4);
    bmp.insert(bmp.end(), table.begin(), table.end());
    bmp.insert(bmp.end(), data.begin(), data.end());
    return bmp;
}

// Only the 54 header bytes, with no pixel behind them. A negative height passed as unsigned keeps
// its bits and marks a top-down picture.
Bytes BmpClaiming(std::uint32_t width, std::uint32_t height) { return MakeBmp(width, height, 1, 24, 0, 0, {}, {}); }

// Bit-field masks, red, green and blue, as a BMP stores them.
Bytes Masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    Bytes masks;
    // Each mask takes four bytes, lowest first: 0xF800 becomes 00 F8 00 00.
    for (std::uint32_t mask : {red, green, blue})
        for (int i = 0; i < 4; ++i) masks.push_back(static_cast<std::uint8_t>(mask >> (8 * i)));
    return masks;
}

// An RLE8 bitmap of 256 grey levels (a 1 KB palette) whose data is only an
// end of bitmap: every pixel is left black.
Bytes Rle8LeftBlack(std::uint32_t width, std::uint32_t height) {
    Bytes palette;
    // Four bytes an entry, three equal colour bytes and an unused one. Entry 0 is black, the
    // colour expected for pixels that the data skips.
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    return MakeBmp(width, height, 1, 8, 1, 256, palette, {0x00, 0x01});
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(DamagedInputTest, LyingSizesAreRefusedBeforeAllocating) {
    // Each claims a picture of gigabytes; a reader that allocated first
    // would take seconds and the memory before noticing. Read with the
    // module's own limit, so that what refuses them is the data, not the
    // command's pixel limit.
    Bytes tga(18, 0);
    tga[2] = 2, tga[12] = 0x30, tga[13] = 0x75, tga[14] = 0x30, tga[15] = 0x75, tga[16] = 24;  // 30000 x 30000
    Bytes psd = Text("8BPS");
    // Version 1, six reserved bytes, 3 channels, then height and width as big-endian numbers
    // (0x7530 is 30000), 8 bits and mode 3, RGB.
    psd.insert(psd.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 0, 8, 0, 3});
    psd.insert(psd.end(), 12, 0);   // three empty sections
    psd.insert(psd.end(), {0, 0});  // raw
    Bytes gif = Text("GIF89a");
    // The screen is only 1 x 1 with a table of two colours, so the claim sits in the frame alone.
    gif.insert(gif.end(), {1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    // 0xFF 0x7F is 32767, for width and for height. The two data bytes hold three 3-bit codes,
    // clear, 1 and end: one pixel for a frame of about a billion.
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 2, 2, 0x4C, 0x01, 0, ';'});
    struct Case {
        const char* what;
        Bytes bytes;
        std::string expected;
    };
    // The last two cases break the limit on a side, not the amount of data: 32768 x 1 is a tiny
    // picture and still one pixel too wide.
    const std::vector<Case> cases = {
        {"19-byte PGM claiming 32767 x 32767", Text("P5\n32767 32767\n255\n"), "truncated PNM file"},
        {"plain PPM claiming 32767 x 32767", Text("P3\n32767 32767\n255\n1 2 3\n"), "truncated PNM file"},
        {"PAM claiming 32767 x 32767", Text("P7\nWIDTH 32767\nHEIGHT 32767\nDEPTH 3\nMAXVAL 255\nENDHDR\n"),
         "truncated PNM file"},
        {"54-byte BMP claiming 26000 x 26000", BmpClaiming(26000, 26000), "truncated BMP file"},
        {"interlaced PNG claiming 32767 x 32767", InterlacedPngClaiming(32767), "truncated PNG file"},
        {"TGA claiming 30000 x 30000", tga, "truncated TGA file"},
        {"PSD claiming 30000 x 30000", psd, "truncated PSD file"},
        {"GIF frame claiming 32767 x 32767", gif, "truncated GIF file"},
        {"BMP claiming 40000 x 40000", BmpClaiming(40000, 40000),
         "image is 40000 x 40000 pixels; at most 32767 per side"},
        {"PGM claiming 32768 x 1", Text("P5\n32768 1\n255\n"), "image is 32768 x 1 pixels; at most 32767 per side"},
    };
    for (const auto& c : cases) {
        // The name has no extension, so the format has to be found from the bytes.
        const OpenedImage opened = OpenImage(Write("lying", c.bytes), ImageLimits{kMostPixels});
        EXPECT_FALSE(opened.image) << c.what;
        EXPECT_EQ(opened.failure, OpenFailure::Unreadable) << c.what;
        EXPECT_EQ(opened.error, c.expected) << c.what;
    }
}

TEST_F(DamagedInputTest, PicturesPastTheLimitsAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        Bytes bytes;
        ImageLimits limits;
        std::string expected;  // empty: the picture is read
    };
    const ImageLimits byDefault;
    // The limits are tried from both sides. The PGM holds all its 10000 bytes, so only the limit
    // of 9999 can refuse it. For run-length data 2 bytes allow 2 x 1024 = 2048 pixels: 64 x 32 is
    // exactly that and is read, while 16384 x 16383 stays under the pixel limit and is refused for
    // its ratio.
    const std::vector<Case> cases = {
        {"BMP of 16385 x 16384, one row past the default limit", BmpClaiming(16385, 16384), byDefault,
         "image is 16385 x 16384 pixels (268451840); the command reads at most 268435456 pixels (--max-pixels raises "
         "it up to the module's 32767 x 32767)"},
        {"PGM of 100 x 100 under a limit of 9999",
         [] {
             Bytes pgm = Text("P5\n100 100\n255\n");
             pgm.resize(pgm.size() + 10000, 7);
             return pgm;
         }(),
         ImageLimits{9999},
         "image is 100 x 100 pixels (10000); the command reads at most 9999 pixels (--max-pixels raises it up to the "
         "module's 32767 x 32767)"},
        // A 1 KB file that would take 1 GB decoded, just under the limit.
        {"RLE8 BMP of 16384 x 16383 left to an end of bitmap", Rle8LeftBlack(16384, 16383), byDefault,
         "refused: a run-length BMP of 16384 x 16383 pixels in 2 bytes of data; at most 1024 pixels a byte are read "
         "(a decompression bomb)"},
        {"RLE8 BMP of 64 x 32 left to an end of bitmap", Rle8LeftBlack(64, 32), byDefault, ""},
    };
    for (const auto& c : cases) {
        const OpenedImage opened = OpenImage(Write("large", c.bytes), c.limits);
        // Also checks the good case: a picture that opens leaves the error empty.
        EXPECT_EQ(opened.error, c.expected) << c.what;
        if (c.expected.empty()) {
            ASSERT_TRUE(opened.image) << c.what;
            const RgbImage rgb = ToRgb(*opened.image);
            EXPECT_EQ(rgb.pixels, Bytes(rgb.pixels.size(), 0)) << c.what << ": every pixel is palette entry 0";
        } else {
            EXPECT_FALSE(opened.image) << c.what;
            EXPECT_EQ(opened.failure, OpenFailure::Unreadable) << c.what;
        }
    }
}

// A GIF of 2 x 1 pixels, four colours, whose LZW data (3-bit codes) is
// clear, `first`, `second`, end.
Bytes TwoPixelGif(std::uint32_t first, std::uint32_t second) {
    Bytes gif = Text("GIF89a");
    // Flags 0x81 announce a global table of four colours, the twelve bytes that follow.
    gif.insert(gif.end(), {2, 0, 1, 0, 0x81, 0, 0});
    gif.insert(gif.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2});
    // Codes are packed from the lowest bit up, three bits each, so the arguments must be below 8.
    // With four colours clear is 4 and end is 5. For 1 and 7 the sum is 0xBCC, stored as CC 0B.
    // After the first code the decoder can know at most string 6, so 7 names nothing.
    const std::uint32_t bits = 4 | (first << 3) | (second << 6) | (5u << 9);
    gif.insert(gif.end(), {2, std::uint8_t(bits), std::uint8_t(bits >> 8), 0, ';'});
    return gif;
}

TEST_F(DamagedInputTest, OnlyDocumentedFormatsReachADecoder) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string expected;
    };
    // The small pictures carry the samples their headers ask for unless the cut is the point, so
    // the defect is met before any shortage. In the raw PGM the first sample, 100, equals the
    // maxval and passes; the second, 101, is the one reported.
    const std::vector<Case> cases = {
        {"Radiance HDR", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x80"),
         "unsupported image format"},
        {"Softimage PIC", Bytes{0x53, 0x80, 0xF6, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "unsupported image format"},
        {"CMYK PSD",
         [] {
             Bytes psd = Text("8BPS");
             // A 1 x 1 picture of four channels in mode 4, CMYK. The header alone is enough to
             // refuse it.
             psd.insert(psd.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 4});
             return psd;
         }(),
         "unsupported PSD: CMYK colour mode"},
        {"PAM with 5 channels", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n12345"),
         "PAM pictures with 5 channels are not supported"},
        {"PAM value on the line after its key", Text("P7\nWIDTH 1\nHEIGHT\n1\nDEPTH 1\nMAXVAL 255\nENDHDR\n1"),
         "damaged PNM file: bad value for HEIGHT"},
        {"PAM value with more on its line", Text("P7\nWIDTH 1\nHEIGHT 1 2\nDEPTH 1\nMAXVAL 255\nENDHDR\n1"),
         "damaged PNM file: bad value for HEIGHT"},
        {"PGM sample over maxval", Text("P2\n2 1\n10\n3 11\n"), "damaged PNM file: sample 11 exceeds maxval 10"},
        {"raw PGM sample one over maxval 100", Text("P5\n2 1\n100\n\x64\x65"),
         "damaged PNM file: sample 101 exceeds maxval 100"},
        // netpbm refuses a PAM value with anything after its digits, or on the next line.
        {"PAM value with trailing bytes", Text("P7\nWIDTH 1\nHEIGHT 1\xff\nDEPTH 3\nMAXVAL 255\nENDHDR\n123"),
         "damaged PNM file: bad value for HEIGHT"},
        {"PAM value on the next line", Text("P7\nWIDTH\n1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n123"),
         "damaged PNM file: bad value for WIDTH"},
        // Damage that a reader can take for pixels; netpbm refuses each.
        {"GIF with an LZW code that names no string yet", TwoPixelGif(1, 7),
         "damaged GIF file: LZW code 7 names no string"},
        {"plain PPM cut inside its last number", Text("P3\n1 1\n255\n1 2 4"), "truncated PNM file"},
        {"PAM of depth 1 with tuple type RGB_ALPHA",
         Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n1"),
         "damaged PNM file: depth 1 is too small for tuple type RGB_ALPHA (at least 4)"},
        {"PAM BLACKANDWHITE of maxval 255",
         Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE BLACKANDWHITE\nENDHDR\n1"),
         "damaged PNM file: maxval 255 with tuple type BLACKANDWHITE (must be 1)"},
        {"BMP whose bit-field masks overlap", MakeBmp(1, 1, 1, 16, 3, 0, Masks(0xF800, 0x07E0, 0x0FFF), {1, 2, 3, 4}),
         "damaged BMP file: its bit-field masks overlap"},
        {"BMP of 2 planes", MakeBmp(1, 1, 2, 24, 0, 0, {}, {1, 2, 3, 0}), "damaged BMP file: 2 planes (a BMP has 1)"},
    };
    for (const auto& c : cases) {
        const OpenedImage opened = OpenImage(Write("input", c.bytes));
        EXPECT_FALSE(opened.image) << c.what;
        EXPECT_EQ(opened.error, c.expected) << c.what;
    }
}

TEST_F(DamagedInputTest, InputsWithoutASizeAreReadWithABound) {
    std::string error;
    // The device has no end, so the read comes back only because the bound is applied while
    // reading.
    EXPECT_FALSE(ReadFileBytes("/dev/zero", error, std::size_t{1} << 20));
    EXPECT_EQ(error, "input is larger than 1 MiB");
    // One byte over the bound, in a regular file whose size can be asked.
    const auto big = Write("big.ppm", Bytes((std::size_t{1} << 20) + 1, 'x'));
    EXPECT_FALSE(ReadFileBytes(big, error, std::size_t{1} << 20));
    EXPECT_EQ(error, "input is larger than 1 MiB");
}

// /proc's files say they are empty and are not: they are read as streams,
// with the same bound; a regular file with no bytes is still empty.
TEST_F(DamagedInputTest, FilesThatTellNoSizeAreReadAsStreams) {
    const std::string empty = Write("empty.ppm", {});
    struct Case {
        const char* what;
        std::string path;
        std::size_t limit;
        const char* begins;  // the bytes' start, or null when refused
        const char* error;
    } cases[] = {
        {"/proc/self/status", "/proc/self/status", kMaxInputBytes, "Name:", ""},
        {"/proc/cpuinfo", "/proc/cpuinfo", kMaxInputBytes, "processor", ""},
        {"past the bound", "/proc/self/status", 16, nullptr, "input is larger than 16 bytes"},
        {"an empty regular file", empty, kMaxInputBytes, nullptr, "empty file"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto bytes = ReadFileBytes(c.path, error, c.limit);
        // Refused cases end here; there are no bytes to compare.
        if (!c.begins) {
            EXPECT_FALSE(bytes) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(bytes) << c.what << ": " << error;
        // Guards the range below against a file shorter than the text expected at its start.
        const std::size_t shown = std::min(bytes->size(), std::strlen(c.begins));
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(shown)), c.begins) << c.what;
    }
    std::string error;
    // The complaint is about the format and not about an empty file, so the bytes were read
    // although the reported size is 0.
    EXPECT_FALSE(OpenImage("/proc/self/status", error));
    EXPECT_EQ(error, "unsupported image format");
}

// The stop the command sets ends the wait for a pipe that sends nothing
// more, and for a named pipe that no writer has opened, with
// "interrupted"; signals that interrupt the waits meanwhile change nothing.
TEST_F(DamagedInputTest, AStopEndsTheWaitForAPipe) {
    // Zero flags leave SA_RESTART out, so a signal makes a blocked call return early with EINTR.
    // This is what the test needs to disturb the waits.
    struct sigaction interrupting = {}, before = {};
    // The handler does nothing but must be there: by default SIGUSR1 ends the process.
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &before), 0);
    // Static, so that the function given to SetReadStop can read it without capturing anything.
    static std::atomic<bool> stop{false};
    SetReadStop([] { return stop.load(); });
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // A full header for 10 x 10 pixels and none of the pixels. The write end stays open, so the
    // reader waits for more instead of meeting the end of the file.
    ASSERT_EQ(write(ends[1], "P6\n10 10\n255\n", 13), 13);
    const std::string fifo = Path("fifo.ppm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"a pipe that sends nothing more", "/proc/self/fd/" + std::to_string(ends[0])},
        {"a named pipe without a writer", fifo},
    };
    for (const auto& [what, path] : cases) {
        // The case before left the stop set; a reader started with it would end at once.
        stop = false;
        std::atomic<bool> done{false};
        std::string error;
        bool opened = true;
        // `opened` and `error` are plain variables written by the thread, so they may be read only
        // after the join. `done` is atomic because it is polled while the thread runs.
        std::thread reader([&, path = path] {
            opened = OpenInput(path, error) != nullptr;
            done = true;
        });
        // Time enough for the reader to reach its wait; if it is done already, it did not wait at
        // all.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done) << what << ": did not wait";
        stop = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done && std::chrono::steady_clock::now() < until) {
            // Sent to the reader's thread alone, every 20 ms, so that the wait is interrupted
            // again and again while the stop is pending. The handle stays valid until the join,
            // even when the thread has finished.
            pthread_kill(reader.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Taken once, before the reader is let through, as that would set `done` as well and hide
        // the failure.
        const bool ended = done;
        // One still waiting is let through: the pipe ends, the FIFO gets a writer.
        if (!ended) close(ends[1]);
        // Non-blocking, so that this open cannot hang itself: with no reader on the FIFO it fails,
        // and the negative result is skipped below.
        const int writer = ended ? -1 : open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        reader.join();
        if (writer >= 0) close(writer);
        EXPECT_TRUE(ended) << what << ": the stop was not seen";
        EXPECT_FALSE(opened) << what;
        EXPECT_EQ(error, "interrupted") << what;
    }
    // The stop is still set from the last case and would interrupt reads in later tests of this
    // process.
    SetReadStop(nullptr);
    close(ends[0]);
    close(ends[1]);
    sigaction(SIGUSR1, &before, nullptr);
}

TEST_F(DamagedInputTest, AnUnknownStreamIsRefusedAfterItsFirstBytes) {
    // /dev/zero never ends; read to the bound, it would cost 1 GiB first.
    const OpenedImage zero = OpenImage("/dev/zero");
    EXPECT_FALSE(zero.image);
    EXPECT_EQ(zero.error, "unsupported image format");
    // A pipe of 60000 bytes: only the bytes that tell the format are taken.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Bytes zeros(60000, 0);
    // 60000 bytes fit in a pipe's usual 64 KiB on Linux, so the write ends although nobody reads
    // yet.
    ASSERT_EQ(write(ends[1], zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
    close(ends[1]);
    // The path opens the same pipe once more, so what the reader takes is missing from the buffer
    // counted below.
    const OpenedImage piped = OpenImage("/proc/self/fd/" + std::to_string(ends[0]));
    EXPECT_EQ(piped.error, "unsupported image format");
    int unread = 0;
    ASSERT_EQ(ioctl(ends[0], FIONREAD, &unread), 0);
    // 18 bytes were taken to tell the format; 59982 are still waiting.
    EXPECT_EQ(unread, 60000 - 18);
    close(ends[0]);
}

TEST_F(DamagedInputTest, AFileReadInPlaceHasNoSizeBound) {
    // A PPM past the bound is read in blocks, never whole, so it opens.
    const auto path = Write("big.ppm", MakePpm(RgbImage{700, 600, Bytes(700 * 600 * 3, 77)}));
    // 1 MiB is 1048576 bytes, and the pixels alone are 700 x 600 x 3 = 1260000.
    constexpr std::size_t kBound = std::size_t{1} << 20;
    std::string error;
    auto input = OpenInput(path, error, kBound);
    ASSERT_TRUE(input) << error;
    // OpenPnm takes over the input, so `input` must not be used after this call.
    const auto source = OpenPnm(std::move(input), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Format().width, 700);
    EXPECT_FALSE(ReadFileBytes(path, error, kBound)) << "taken whole, the bound holds";
    EXPECT_EQ(error, "input is larger than 1 MiB");
}

TEST_F(DamagedInputTest, DashReadsStandardInput) {
    const auto path = Write("in.pgm", Text("P2\n3 1\n4\n0 2 4\n"));
    // Replaces standard input for the rest of the process, not just for this test.
    ASSERT_TRUE(std::freopen(path.c_str(), "rb", stdin));
    std::string error;
    const auto source = OpenImage("-", error);
    ASSERT_TRUE(source) << error;
    Bytes row(3);
    source->ReadRow(0, row);
    // The middle sample is 2 x 255 / 4 = 127.5.
    EXPECT_EQ(row, (Bytes{0, 128, 255}));  // maxval 4 rescaled, 2 rounds up as netpbm rounds
}

// A flat grey PNG, small on disk, that decodes to width x height bytes.
Bytes FlatPng(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<std::uint8_t>(value >> shift));
    // 8 bits, one grey channel, not interlaced.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    // A filter byte of 0 comes before the pixels of a row, hence the one byte more. The same row
    // is fed again for each line, so the raw picture is not held in memory.
    const Bytes row(width + 1, 0);
    Bytes packed, buffer(1 << 16);
    // One turn more than there are rows: the last gives no input and asks deflate to finish the
    // stream.
    for (std::uint32_t y = 0; y <= height; ++y) {
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        // A buffer filled to its end may mean that more output is pending, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// Reads the process's own figure from /proc, in kB. It comes back as 0 when the file or its line
// cannot be read.
std::size_t AddressSpaceInUse() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    std::size_t kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %zu kB", &kilobytes) == 1) break;
    if (status) std::fclose(status);
    return kilobytes * 1024;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC sets a macro for AddressSanitizer, while Clang answers through __has_feature. That test
// needs an #if of its own, as a preprocessor without __has_feature could not parse it in the same
// condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// In a child process: opens `path` with 64 MB of address space to spare
// and exits with 4 when memory ran out, 1 otherwise.
[[noreturn]] void OpenWithLittleMemory(const std::string& path) {
    // The limit counts all address space, mapped libraries included, so what is in use already is
    // added to the 64 MB.
    const rlim_t limit = AddressSpaceInUse() + (64u << 20);
    const rlimit cap{limit, limit};
    // The hard limit is lowered too, and an ordinary process cannot raise it again; call this in a
    // child only.
    setrlimit(RLIMIT_AS, &cap);
    const OpenedImage opened = OpenImage(path);
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    // Ends at once, without exit handlers or static destructors, which belong to the parent's
    // state and might need memory.
    std::_Exit(opened.failure == OpenFailure::OutOfMemory ? 4 : 1);
}

TEST_F(DamagedInputTest, RunningOutOfMemoryIsNotAnUnreadableFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's own allocations fail first under an address-space cap";
    // 150 MB of pixels in a 150 KB file, decoded with 64 MB to spare.
    const auto path = Write("big.png", FlatPng(12000, 12500));
    // The statement runs in a child, and the text is matched against what that child wrote to
    // standard error. The picture has 150 million pixels, under the default limit, so memory is
    // the one thing to run out.
    EXPECT_EXIT(OpenWithLittleMemory(path), ::testing::ExitedWithCode(4), "not enough memory for the image");
    // With the memory, the same file is a picture.
    std::string error;
    const auto source = OpenImage(path, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Format().width, 12000);
}

// In a child process: opens `path` with 64 MB of address space to spare
// and exits with 4 when memory ran out, 1 otherwise, its reason on
// standard error.
[[noreturn]] void OpenWithLittleMemoryAndSay(const std::string& path) {
    const rlim_t limit = AddressSpaceInUse() + (64u << 20);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    const OpenedImage opened = OpenImage(path);
    // The bracket lets the caller's pattern demand that the reason starts with the image's size.
    std::fprintf(stderr, "[%s]\n", opened.error.c_str());
    std::_Exit(opened.failure == OpenFailure::OutOfMemory ? 4 : 1);
}

// A header of a picture over the pixel limit, padded with a gigabyte the
// file holds (sparse: it costs no disk), is refused by its size before the
// rest is read: with 64 MB to spare, the reason is the size, never memory.
TEST_F(DamagedInputTest, AHeaderOverTheLimitIsRefusedBeforeTheRestIsRead) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's own allocations fail first under an address-space cap";
    // These append numbers with the lowest byte first; the wider one is made of two halves, the
    // low half first.
    auto le16 = [](Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto le32 = [&](Bytes& b, std::uint32_t v) { le16(b, v & 0xFFFF), le16(b, v >> 16); };
    Bytes tga(18, 0);
    tga[2] = 2, tga[12] = 0x30, tga[13] = 0x75, tga[14] = 0x20, tga[15] = 0x4E, tga[16] = 24;  // 30000 x 20000
    Bytes psd = Text("8BPS");
    // Height comes before width: 0x4E20 is 20000 and 0x7530 is 30000.
    psd.insert(psd.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x4E, 0x20, 0, 0, 0x75, 0x30, 0, 8, 0, 3});
    // A colour table and a comment before the frame's descriptor.
    Bytes gif = Text("GIF89a");
    gif.insert(gif.end(), {1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    // The comment is in two blocks, of 3 and 2 bytes, closed by a 0. A reader has to step over
    // both to reach the frame that holds the size.
    gif.insert(gif.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 0x30, 0x75, 0x20, 0x4E, 0, 2});
    Bytes os2 = Text("BM");
    // The older header of 12 bytes has 16-bit sides. Its pixels start at 26, which is 14 + 12.
    le32(os2, 0), le32(os2, 0), le32(os2, 26), le32(os2, 12), le16(os2, 30000), le16(os2, 20000), le16(os2, 1),
        le16(os2, 24);
    // Its first directory past a strip: width, length, 8 bits, one sample.
    auto tiff = [&](bool little) {
        Bytes t = little ? Text("II*") : Text("MM");
        // The zero goes in for both orders: Intel order ends in '*' 0, Motorola order in 0 '*', so
        // there the star follows it.
        t.push_back(little ? 0 : 0);
        if (!little) t.push_back('*');
        auto put16 = [&](std::uint32_t v) {
            little ? le16(t, v) : (void)t.insert(t.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        };
        auto put32 = [&](std::uint32_t v) {
            little ? (put16(v & 0xFFFF), put16(v >> 16)) : (put16(v >> 16), put16(v & 0xFFFF));
        };
        // The directory is placed at byte 16, and the resize fills the gap up to it, so the reader
        // has to follow the offset.
        put32(16);
        t.resize(16, 0);
        put16(4);
        for (auto [tag, type, value] :
             {std::tuple{256u, 4u, 30000u}, {257u, 3u, 20000u}, {258u, 3u, 8u}, {277u, 3u, 1u}}) {
            // An entry is tag, type, count and a field of four bytes. A 16-bit value (type 3) sits
            // in the first two bytes of that field in either order, so in Motorola order writing
            // it as a 32-bit number would put it in the wrong half.
            put16(tag), put16(type), put32(1);
            type == 3 ? (put16(value), put16(0)) : put32(value);
        }
        // No further directory follows.
        put32(0);
        return t;
    };
    const std::string refused =
        "image is 30000 x 20000 pixels (600000000); the command reads at most 268435456 pixels "
        "(--max-pixels raises it up to the module's 32767 x 32767)";
    struct Case {
        const char* what;
        Bytes header;
    };
    // All of them claim 600 million pixels, over twice the default limit. The top-down BMP stores
    // its height as -20000 and must still be reported as 20000.
    const std::vector<Case> cases = {
        {"Windows BMP", BmpClaiming(30000, 20000)},
        {"top-down Windows BMP", BmpClaiming(30000, static_cast<std::uint32_t>(-20000))},
        {"OS/2 BMP", os2},
        {"TGA", tga},
        {"PSD", psd},
        {"GIF with a comment", gif},
        {"TIFF, Intel order", tiff(true)},
        {"TIFF, Motorola order", tiff(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("padded", c.header);
        // Grows the file with a hole that reads as zeros, to 100 bytes under 1 GiB.
        std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) - 100);
        // Code 1 with this text shows that the size was judged first; reading the file whole would
        // not fit in 64 MB and would end in code 4.
        EXPECT_EXIT(OpenWithLittleMemoryAndSay(path), ::testing::ExitedWithCode(1),
                    "\\[image is 30000 x 20000 pixels \\(600000000\\); the command reads at most");
        // Opened again without the cap, to compare the full message, of which the pattern above
        // matches only the beginning.
        const OpenedImage opened = OpenImage(path);
        EXPECT_EQ(opened.error, refused);
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing
