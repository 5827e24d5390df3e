// Plane packing and ByteRun1: read back exactly, and never longer than
// what ppmtoilbm writes for the same plane rows.
#include "format/ilbm/body_rows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "format/ilbm/byterun1.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::testing {
namespace {

// Checks the two steps from pixel codes to a stored row: PackPlanes spreads the bits of each code
// over the bitplanes, and PackByteRun1 compresses a single plane row. Packing is compared with
// bytes worked out by hand and with a bit-by-bit model. Compression is judged by unpacking the
// result again and by its size, both against known minimums and against what ppmtoilbm produces
// for the same rows.
TEST(Bitplanes, CodeBitsGoToTheirPlanes) {
    struct Case {
        const char* what;
        int planes;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint8_t> packed;
    };
    // 0x21 has bits 0 and 5 set, so only planes 0 and 5 get 0x80, and each plane row fills two
    // bytes even for one pixel. In the second case pixel 16 falls in byte 2 of a four-byte plane
    // row; its code 0x81 sets 0x80 there in planes 0 and 7 only.
    const std::vector<Case> cases = {
        {"HAM6, one pixel per plane bit", 6, {0x21}, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0}},
        {"HAM8, 17 pixels: two words a plane",
         8,
         std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x81},
         {0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0,    0,
          0x80, 0, 0,    0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0x80, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(PackPlanes(c.planes, c.codes), c.packed) << c.what;
}

// Every width's tail and every plane count, against bit k of pixel x set
// in plane k as the bit 0x80 >> (x % 8) of byte x / 8; bits of a code above
// the plane count are left out.
TEST(Bitplanes, EveryWidthAndPlaneCountMatchesTheBitLayout) {
    for (int planes = 1; planes <= 8; ++planes)
        for (int width = 1; width <= 40; ++width) {
            std::vector<std::uint8_t> codes(static_cast<std::size_t>(width));
            // The codes reach into the high bits (x = 6 gives 233), so with fewer than eight
            // planes there are bits that PackPlanes has to drop.
            for (int x = 0; x < width; ++x) codes[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x * 37 + 11);
            const std::size_t planeBytes = PlaneRowBytes(width);
            // Starts at zero, so the comparison also requires the unused bits and padding bytes at
            // the end of each plane row to be zero.
            std::vector<std::uint8_t> expected(planeBytes * static_cast<std::size_t>(planes), 0);
            // Pixel 10, for example, lands in byte 1 of each plane row under the mask 0x80 >> 2,
            // which is 0x20.
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < planes; ++k)
                    if ((codes[static_cast<std::size_t>(x)] >> k) & 1)
                        expected[static_cast<std::size_t>(k) * planeBytes + static_cast<std::size_t>(x / 8)] |=
                            static_cast<std::uint8_t>(0x80 >> (x % 8));
            EXPECT_EQ(PackPlanes(planes, codes), expected) << planes << " planes, width " << width;
        }
}

TEST(Bitplanes, ByteRun1ReadsBackExactly) {
    auto repeat = [](std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); };
    std::vector<std::uint8_t> mixed;
    // Each group of seven starts with three equal bytes, followed by four that change, so repeats
    // and literals alternate; 700 bytes are also far more than one packet can hold.
    for (int i = 0; i < 700; ++i) mixed.push_back(static_cast<std::uint8_t>(i % 7 < 3 ? 9 : i * 31));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> row;
        std::size_t packedSize;  // the least ByteRun1 allows
    };
    // A packet covers at most 128 bytes and a repeat takes two, so 300 equal bytes need repeats of
    // 128, 128 and 44, six bytes in all. For 129 the one byte left over costs a literal of two,
    // making four.
    const std::vector<Case> cases = {
        {"two equal bytes", repeat(2, 5), 2},
        {"128 equal bytes: one repeat", repeat(128, 1), 2},
        {"129 equal bytes: a repeat and a literal", repeat(129, 1), 4},
        {"300 equal bytes", repeat(300, 0), 6},
        {"single byte", {42}, 2},
        {"128 distinct bytes: one literal",
         [] {
             std::vector<std::uint8_t> r(128);
             for (int i = 0; i < 128; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
             return r;
         }(),
         129},
        {"mixed runs and literals", mixed, 0},
    };
    for (const auto& c : cases) {
        const auto packed = PackByteRun1(c.row);
        // A size of 0 marks a row whose packed length is not checked, only its round trip.
        if (c.packedSize) {
            EXPECT_EQ(packed.size(), c.packedSize) << c.what;
        }
        std::vector<std::uint8_t> back(c.row.size());
        std::size_t offset = 0;
        ASSERT_EQ(UnpackByteRun1(packed, offset, back), UnpackResult::Ok) << c.what;
        // The row must be full exactly when the input is used up; a smaller offset would mean
        // stray packets after the row.
        EXPECT_EQ(offset, packed.size()) << c.what;
        EXPECT_EQ(back, c.row) << c.what;
    }
}

class ByteRun1AgainstPpmtoilbm : public imaging::testing::ScratchDirTest {};

// Unpacks ppmtoilbm's own compressed BODY and packs the same plane rows
// again: the result may not be longer.
TEST_F(ByteRun1AgainstPpmtoilbm, NeverLongerForTheSameRows) {
    imaging::RgbImage source{181, 40, {}};
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const bool flat = (x / 30 + y / 10) % 2 == 0;  // flat patches give long runs
            source.pixels.push_back(static_cast<std::uint8_t>(flat ? 200 : x * 7 + y));
            source.pixels.push_back(static_cast<std::uint8_t>(flat ? 40 : (x * y) & 255));
            source.pixels.push_back(static_cast<std::uint8_t>(flat ? 90 : 255 - x));
        }
    Write("source.ppm", imaging::testing::MakePpm(source));
    for (const int planes : {6, 8}) {
        const std::string command = "ppmtoilbm -ham" + std::to_string(planes) + " -compress source.ppm > ham.ilbm";
        ASSERT_TRUE(Run(command)) << command;
        const auto file = Read("ham.ilbm");
        // The first chunk follows the 12 bytes of FORM, its length and the form type.
        std::size_t at = 12, bodyAt = 0, bodySize = 0;
        while (at + 8 <= file.size()) {
            const std::size_t length = (std::size_t{file[at + 4]} << 24) | (std::size_t{file[at + 5]} << 16) |
                                       (std::size_t{file[at + 6]} << 8) | file[at + 7];
            if (std::memcmp(file.data() + at, "BODY", 4) == 0) {
                bodyAt = at + 8;
                bodySize = length;
                break;
            }
            // Chunks are padded to an even length that the length field leaves out: a length of 5
            // moves on by 8 + 5 + 1 = 14 bytes.
            at += 8 + length + (length & 1);
        }
        // A BODY's data can start no earlier than byte 20, so 0 can stand for not found.
        ASSERT_NE(bodyAt, 0u) << command;
        const std::span<const std::uint8_t> body(file.data() + bodyAt, bodySize);
        const std::size_t planeBytes = PlaneRowBytes(source.width);
        std::size_t offset = 0, ours = 0;
        std::vector<std::uint8_t> plane(planeBytes);
        // Each picture row is stored as one packed row per plane, so six planes make 240 plane
        // rows and eight make 320. The offset carries over from one to the next.
        for (int row = 0; row < source.height * planes; ++row) {
            ASSERT_EQ(UnpackByteRun1(body, offset, plane), UnpackResult::Ok) << command << " row " << row;
            // Packed row by row, since the unpacker expects packets to end at each plane row's
            // end; packing across rows would make the sizes incomparable.
            ours += PackByteRun1(plane).size();
        }
        // After the loop offset is the number of bytes ppmtoilbm spent on these rows, without any
        // padding that follows them.
        EXPECT_LE(ours, offset) << command;
    }
}

}  // namespace
}  // namespace ham4q::testing
