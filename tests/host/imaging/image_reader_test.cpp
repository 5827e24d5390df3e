// Reading input pictures: colour modes, sample depths and the errors.
#include "host/imaging/image_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "host/imaging/png_fixture.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

// All rows of a source, read bottom row first to show that any order works.
std::vector<std::uint8_t> AllRows(ImageSource& source) {
    const ImageFormat& format = source.Format();
    std::vector<std::uint8_t> pixels(format.RowBytes() * static_cast<std::size_t>(format.height));
    // Each row lands at its own offset, so the result is top row first whatever the reading order:
    // for 2 x 2 RGB, y = 1 fills bytes 6 to 11, then y = 0 fills bytes 0 to 5.
    for (int y = format.height - 1; y >= 0; --y)
        source.ReadRow(y,
                       std::span(pixels).subspan(format.RowBytes() * static_cast<std::size_t>(y), format.RowBytes()));
    return pixels;
}

const char* ModeName(ColorMode mode) {
    switch (mode) {
        case ColorMode::Grayscale: return "grayscale";
        case ColorMode::Indexed: return "indexed";
        case ColorMode::Rgb: return "RGB";
    }
    // Reached only for a value outside the three above; the result goes into failure messages and
    // decides nothing.
    return "?";
}

using ImageReaderTest = ScratchDirTest;

TEST_F(ImageReaderTest, PngColourTypesAndDepths) {
    struct Case {
        const char* what;
        PngFixture png;
        ColorMode mode;
        std::vector<std::uint8_t> pixels;  // as the module gets them
    };
    // Samples below 8 bits are packed from the high bits down: 0b00011011 holds the indices 0, 1,
    // 2, 3, and a fifth pixel starts a new byte whose other bits are padding. Indices stay as they
    // are, while gray is stretched to 0..255: 0x1F holds 1 and 15, which become 1 * 17 = 17 and 15
    // * 17 = 255. 16-bit samples are divided by 257 and rounded: 0xAB01 is 43777, about 170.3 *
    // 257, hence 0xAA, where keeping just the high byte would give 0xAB.
    const std::vector<Case> cases = {
        {"palette, 8 bits",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {2, 0, 1}, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
         ColorMode::Indexed,
         {2, 0, 1}},
        {"palette, 2 bits",
         {5, 1, PNG_COLOR_TYPE_PALETTE, 2, false, {0b00011011, 0b01000000}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         ColorMode::Indexed,
         {0, 1, 2, 3, 1}},
        {"gray, 8 bits", {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 128, 255}, {}}, ColorMode::Grayscale, {0, 128, 255}},
        {"gray, 1 bit",
         {10, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0b10100000, 0b01000000}, {}},
         ColorMode::Grayscale,
         {255, 0, 255, 0, 0, 0, 0, 0, 0, 255}},
        {"gray, 4 bits", {3, 1, PNG_COLOR_TYPE_GRAY, 4, false, {0x1F, 0x80}, {}}, ColorMode::Grayscale, {17, 255, 136}},
        {"gray, 16 bits: rounded",
         {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0x12, 0xFF, 0xAB, 0x01}, {}},
         ColorMode::Grayscale,
         {0x13, 0xAA}},
        {"gray with alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {7, 0, 9, 255}, {}},
         ColorMode::Grayscale,
         {7, 9}},
        {"RGB, 8 bits",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}},
         ColorMode::Rgb,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"RGBA: alpha dropped",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 0, 4, 5, 6, 128}, {}},
         ColorMode::Rgb,
         {1, 2, 3, 4, 5, 6}},
        {"RGB, 16 bits: rounded",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0x10, 0xFF, 0x20, 0x00, 0xFF, 0x80}, {}},
         ColorMode::Rgb,
         {0x11, 0x20, 0xFF}},
        {"RGB, interlaced",
         {3,
          3,
          PNG_COLOR_TYPE_RGB,
          8,
          true,
          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
          {}},
         ColorMode::Rgb,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto source = OpenImage(Write("in.png", MakePng(c.png)), error);
        // ASSERT rather than EXPECT, because the lines below dereference source.
        ASSERT_TRUE(source) << c.what << ": " << error;
        const ImageFormat& format = source->Format();
        EXPECT_EQ(format.mode, c.mode) << c.what << ": expected " << ModeName(c.mode) << ", got "
                                       << ModeName(format.mode);
        EXPECT_EQ(format.width, c.png.width) << c.what;
        EXPECT_EQ(format.height, c.png.height) << c.what;
        EXPECT_EQ(AllRows(*source), c.pixels) << c.what;
        if (c.mode == ColorMode::Indexed) {
            for (std::size_t i = 0; i < 256; ++i) {
                // The fixture's palette is a flat list of RGB triples, so 9 bytes make 3 entries
                // and entry 1 starts at byte 3. The entries from there up to 255 must read as
                // black, not as leftovers.
                const bool inPalette = i < c.png.palette.size() / 3;
                const std::uint8_t red = inPalette ? c.png.palette[3 * i] : 0;
                const std::uint8_t green = inPalette ? c.png.palette[3 * i + 1] : 0;
                const std::uint8_t blue = inPalette ? c.png.palette[3 * i + 2] : 0;
                // Stops at the first wrong entry instead of reporting up to 256 of them. The int{}
                // casts below make the stream print numbers, as a std::uint8_t would come out as a
                // character.
                ASSERT_TRUE(format.red[i] == red && format.green[i] == green && format.blue[i] == blue)
                    << c.what << ": entry " << i << " expected (" << int{red} << ", " << int{green} << ", " << int{blue}
                    << "), got (" << int{format.red[i]} << ", " << int{format.green[i]} << ", " << int{format.blue[i]}
                    << ")";
            }
        }
    }
}

TEST_F(ImageReaderTest, LosslessFormatsKeepEveryColour) {
    // 4 x 2 with distinct colours; the lossless converters must keep them.
    const RgbImage colours{4, 2, {255, 0,  0,  0,  255, 0,  0,  0,  255, 255, 255, 255,  //
                                  10,  20, 30, 40, 50,  60, 70, 80, 90,  0,   0,   0}};
    // JPEG blurs colour edges, so it gets one flat colour.
    RgbImage flat{16, 16, {}};
    // Adds one RGB triple per pixel, 768 bytes in all, to match the 16 x 16 given above.
    for (int i = 0; i < 16 * 16; ++i) flat.pixels.insert(flat.pixels.end(), {200, 100, 50});
    struct Case {
        const char* what;
        const char* command;  // makes "out" from picture.ppm; empty: read picture.ppm itself
        // A reference, so colours and flat have to outlive the table.
        const RgbImage& picture;
        // The largest difference allowed for a single byte; 0 demands an exact copy.
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"binary PPM", "", colours, 0},
        {"BMP", "ppmtobmp picture.ppm > out", colours, 0},
        {"GIF", "pamtogif picture.ppm > out", colours, 0},
        {"TGA", "pamtotga picture.ppm > out", colours, 0},
        {"JPEG", "pnmtojpeg -quality=95 picture.ppm > out", flat, 4},
    };
    for (const auto& c : cases) {
        Write("picture.ppm", MakePpm(c.picture));
        const bool converted = *c.command != '\0';
        if (converted) {
            // Stopping here keeps a failed or absent converter from showing up later as a reading
            // error. The commands use bare file names, so Run has to work in the folder that Write
            // and Path refer to.
            ASSERT_TRUE(Run(c.command)) << c.what << ": converter failed";
        }
        std::string error;
        const auto source = OpenImage(Path(converted ? "out" : "picture.ppm"), error);
        ASSERT_TRUE(source) << c.what << ": " << error;
        // This holds for the GIF too: its file stores a palette, but the picture is expected as
        // RGB, unlike the palette PNGs above.
        EXPECT_EQ(source->Format().mode, ColorMode::Rgb) << c.what;
        // Width and height must match before the loop below uses one index for both pixel arrays.
        ASSERT_EQ(source->Format().width, c.picture.width) << c.what;
        ASSERT_EQ(source->Format().height, c.picture.height) << c.what;
        const auto pixels = AllRows(*source);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Widening to int keeps the sign of the difference: 97 against 100 gives -3, so 3
            // after std::abs, which passes for the JPEG and fails for the others.
            ASSERT_LE(std::abs(int{pixels[i]} - int{c.picture.pixels[i]}), c.tolerance)
                << c.what << ": byte " << i << " expected " << int{c.picture.pixels[i]} << ", got " << int{pixels[i]};
        }
    }
}

TEST_F(ImageReaderTest, PgmIsGrayscale) {
    // The zero sample is added as a char, since a '\0' inside the literal would end the string
    // there. char(255) may be negative, but the conversion to std::uint8_t in the next line brings
    // back 255.
    const std::string pgm = std::string("P5\n3 1\n255\n") + '\0' + char(100) + char(255);
    const std::vector<std::uint8_t> bytes(pgm.begin(), pgm.end());
    std::string error;
    const auto source = OpenImage(Write("gray.pgm", bytes), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Format().mode, ColorMode::Grayscale);
    EXPECT_EQ(AllRows(*source), (std::vector<std::uint8_t>{0, 100, 255}));
}

// A 1 x 2 TGA of 24 bits whose stored rows are red, then blue: the
// descriptor's bit 0x20 says the first stored row is the top one.
TEST_F(ImageReaderTest, TgaRowOrderFollowsItsDescriptor) {
    struct Case {
        const char* what;
        std::uint8_t descriptor;
        std::vector<std::uint8_t> rows;  // top row first, RGB
    };
    const Case cases[] = {
        {"top-down (0x20)", 0x20, {255, 0, 0, 0, 0, 255}},
        {"bottom-up", 0x00, {0, 0, 255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        // The stored bytes are the same in both cases and only the descriptor, the last byte of
        // the 18-byte header, changes. With 0x20 the red row is the top one; with 0x00 the first
        // stored row is the bottom one, so blue comes out first.
        const std::vector<std::uint8_t> tga = {0, 0, 2,   0,   0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 24, c.descriptor,
                                               0, 0, 255, 255, 0, 0};  // stored BGR: red, then blue
        std::string error;
        const auto source = OpenImage(Write("rows.tga", tga), error);
        ASSERT_TRUE(source) << c.what << ": " << error;
        EXPECT_EQ(AllRows(*source), c.rows) << c.what;
    }
}

// A PNG signature and an IHDR chunk with a proper CRC, nothing more.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are written high byte first: 40000 is 0x9C40 and becomes 0, 0, 0x9C, 0x40.
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0});
    // A chunk's CRC covers its type and data but not its length: skip 8 signature bytes and 4
    // length bytes, then take 4 + 13 = 17. With a wrong CRC the header itself would be refused,
    // and the size check would not be what is tested.
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    return bytes;
}

// A 24-bit BMP header (file header and BITMAPINFOHEADER) claiming a size.
std::vector<std::uint8_t> BmpHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay zero.
    std::vector<std::uint8_t> bytes(54, 0);
    // BMP stores its numbers low byte first, the reverse of the PNG header above.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // File size and pixel offset are both 54, so the file ends where its pixels would begin.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

TEST_F(ImageReaderTest, BadInputsAreRefusedWithTheReason) {
    const auto goodPng = MakePng({8, 8, PNG_COLOR_TYPE_RGB, 8, false, std::vector<std::uint8_t>(8 * 8 * 3, 77), {}});
    auto damagedPng = goodPng;
    // The file ends with 12 bytes of IEND, preceded by the 4-byte CRC of IDAT, so 20 from the end
    // is the fourth-last data byte. The shortened copy in the table loses the same 20 bytes.
    damagedPng[damagedPng.size() - 20] ^= 0xFF;  // inside the IDAT data: its CRC no longer matches
    std::filesystem::create_directory(Path("folder"));
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    struct Case {
        const char* what;
        std::string path;
        std::string expected;  // the error, or the start of it
    };
    // The files are written while this table is built, before the first one is opened, so each
    // needs its own name. The noise is used twice with different names, and the expected error
    // depends on the extension. 32768 is one above the limit, and one side over it is enough.
    const std::vector<Case> cases = {
        {"missing file", Path("missing.png"), "cannot open: No such file or directory"},
        {"directory", Path("folder"), "is a directory"},
        {"empty file", Write("empty.png", {}), "empty file"},
        {"PNG cut after the header", Write("cut.png", std::vector(goodPng.begin(), goodPng.begin() + 40)),
         "truncated PNG file"},
        {"PNG cut in the pixel data", Write("cut2.png", std::vector(goodPng.begin(), goodPng.end() - 20)),
         "truncated PNG file"},
        {"PNG with a damaged chunk", Write("damaged.png", damagedPng), "damaged PNG file: "},
        {"random bytes named .png", Write("noise.png", noise), "not a PNG file"},
        {"random bytes", Write("noise.bin", noise), "unsupported image format"},
        {"PNG claiming 40000 x 40000", Write("huge.png", PngHeaderOnly(40000, 40000)),
         "image is 40000 x 40000 pixels; at most 32767 per side"},
        {"PNG claiming 32768 x 1", Write("wide.png", PngHeaderOnly(32768, 1)),
         "image is 32768 x 1 pixels; at most 32767 per side"},
        {"BMP claiming 40000 x 40000", Write("huge.bmp", BmpHeaderOnly(40000, 40000)),
         "image is 40000 x 40000 pixels; at most 32767 per side"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto source = OpenImage(c.path, error);
        // EXPECT lets the remaining cases run, as nothing below dereferences source.
        EXPECT_FALSE(source) << c.what << ": expected an error, got a picture";
        // Only the start is compared, so text may follow "damaged PNG file: ". An error shorter
        // than expected is still a mismatch, not an exception from substr.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected)
            << c.what << ": expected \"" << c.expected << "\", got \"" << error << "\"";
    }
}

TEST_F(ImageReaderTest, RandomDamageToAPngNeverCrashes) {
    std::vector<std::uint8_t> rows(16 * 16 * 3);
    // The values wrap at 256, as in 37 * 7 = 259, stored as 3, so the rows hold varied bytes.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7);
    const auto valid = MakePng({16, 16, PNG_COLOR_TYPE_RGB, 8, false, rows, {}});
    std::mt19937 random(99);
    for (int trial = 0; trial < 2000; ++trial) {
        // Starts from the valid file each time, so damage doesn't pile up across trials.
        auto bytes = valid;
        // Up to three bytes change; a position can repeat or receive its old value. The file may
        // thus still open, and both outcomes are accepted below: rows that can be read through, or
        // a refusal with a reason.
        for (int f = 0; f < 3; ++f) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        std::string error;
        const auto source = OpenImage(Write("damaged.png", bytes), error);
        if (source)
            AllRows(*source);
        else
            ASSERT_FALSE(error.empty()) << "trial " << trial << ": refused without a reason";
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing
