// EXIF orientation: the tag found in each container and byte order, the
// tags that name none, and the pixels turned upright for each of the
// eight orientations.
#include "host/imaging/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& bytes, std::uint32_t value, int count, bool little) {
    for (int i = 0; i < count; ++i) {
        const int shift = little ? 8 * i : 8 * (count - 1 - i);
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A TIFF structure whose first directory holds a tag before the
// orientation and then the orientation itself as a SHORT.
Bytes Tiff(int orientation, bool little, int type = 3) {
    Bytes tiff = little ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
    Put(tiff, 8, 4, little);
    Put(tiff, 2, 2, little);
    Put(tiff, 0x010F, 2, little), Put(tiff, 2, 2, little), Put(tiff, 4, 4, little), Put(tiff, 0x41424300, 4, false);
    Put(tiff, 0x0112, 2, little), Put(tiff, static_cast<std::uint32_t>(type), 2, little), Put(tiff, 1, 4, little);
    Put(tiff, static_cast<std::uint32_t>(orientation), 2, little), Put(tiff, 0, 2, little);
    Put(tiff, 0, 4, little);
    return tiff;
}

Bytes Jpeg(const Bytes& tiff, bool exifFirst = true) {
    Bytes jpeg{0xFF, 0xD8};
    const Bytes app0{0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F'};
    if (!exifFirst) jpeg.insert(jpeg.end(), app0.begin(), app0.end());
    Bytes segment{'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xE1});
    Put(jpeg, static_cast<std::uint32_t>(segment.size() + 2), 2, false);
    jpeg.insert(jpeg.end(), segment.begin(), segment.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
    return jpeg;
}

void Chunk(Bytes& png, const char* id, const Bytes& data) {
    Put(png, static_cast<std::uint32_t>(data.size()), 4, false);
    png.insert(png.end(), id, id + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put(png, 0, 4, false);  // the CRC is not looked at
}

Bytes Png(const Bytes& tiff) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(png, "IHDR", Bytes(13, 0));
    Chunk(png, "IDAT", Bytes(40, 7));
    Chunk(png, "eXIf", tiff);
    Chunk(png, "IEND", {});
    return png;
}

// A WebP with its EXIF chunk after the picture's data, as writers put it;
// `prefixed` keeps the JPEG segment's "Exif\0\0" in front, as some do.
Bytes Webp(const Bytes& tiff, bool prefixed) {
    Bytes body{'W', 'E', 'B', 'P'};
    auto chunk = [&](const char* id, Bytes data) {
        body.insert(body.end(), id, id + 4);
        Put(body, static_cast<std::uint32_t>(data.size()), 4, true);
        const bool odd = data.size() % 2 != 0;
        body.insert(body.end(), data.begin(), data.end());
        if (odd) body.push_back(0);
    };
    chunk("VP8X", Bytes(10, 0));
    chunk("VP8L", Bytes(21, 3));  // odd: padded
    Bytes exif = prefixed ? Bytes{'E', 'x', 'i', 'f', 0, 0} : Bytes{};
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    chunk("EXIF", exif);
    Bytes riff{'R', 'I', 'F', 'F'};
    Put(riff, static_cast<std::uint32_t>(body.size()), 4, true);
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

TEST(ExifOrientation, IsFoundInEachContainer) {
    TempDir dir;
    const Bytes whole = Jpeg(Tiff(6, false));
    // The segment claims more than the file holds.
    const Bytes cut(whole.begin(), whole.end() - 20);
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    } cases[] = {
        {"JPEG, big-endian", Jpeg(Tiff(6, false)), 6},
        {"JPEG, little-endian", Jpeg(Tiff(8, true)), 8},
        {"JPEG, Exif after JFIF", Jpeg(Tiff(3, false), false), 3},
        {"JPEG, orientation 9", Jpeg(Tiff(9, false)), 1},
        {"JPEG, orientation 0", Jpeg(Tiff(0, true)), 1},
        {"JPEG, orientation as a LONG", Jpeg(Tiff(6, false, 4)), 1},
        {"JPEG, cut inside its Exif segment", cut, 1},
        {"JPEG without Exif", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F', 0xFF, 0xDA, 0, 2}, 1},
        {"PNG eXIf after IDAT", Png(Tiff(5, false)), 5},
        {"PNG eXIf, little-endian", Png(Tiff(2, true)), 2},
        {"WebP EXIF after the picture", Webp(Tiff(7, true), false), 7},
        {"WebP EXIF with an Exif prefix", Webp(Tiff(4, false), true), 4},
        {"TIFF", Tiff(6, true), 6},
        {"no known container", Bytes(32, 'x'), 1},
        {"empty", Bytes{}, 1},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "picture";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        EXPECT_EQ(ham4q::imaging::ExifOrientation(path), c.expected) << c.name;
    }
    EXPECT_EQ(ham4q::imaging::ExifOrientation(dir / "missing"), 1);
    EXPECT_EQ(ham4q::imaging::ExifOrientation(dir.path().string()), 1) << "a directory";
}

// A 3 x 2 picture whose pixels are numbered 0 1 2 / 3 4 5, turned as a
// viewer shows it for each orientation.
TEST(TurnedUpright, EachOrientation) {
    using ham4q::imaging::ColorMode;
    using ham4q::imaging::ImageFormat;
    using ham4q::imaging::MemoryImage;
    struct Case {
        int orientation;
        int width, height;
        std::vector<std::uint8_t> shown;  // row by row
    } cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}},  // mirrored left to right
        {3, 3, 2, {5, 4, 3, 2, 1, 0}},                                 // half a turn
        {4, 3, 2, {3, 4, 5, 0, 1, 2}},                                 // flipped top to bottom
        {5, 2, 3, {0, 3, 1, 4, 2, 5}},                                 // rows become columns
        {6, 2, 3, {3, 0, 4, 1, 5, 2}},                                 // a quarter turn clockwise
        {7, 2, 3, {5, 2, 4, 1, 3, 0}},                                 // transverse
        {8, 2, 3, {2, 5, 1, 4, 0, 3}},                                 // a quarter turn anticlockwise
    };
    for (const Case& c : cases) {
        ImageFormat format;
        format.width = 3, format.height = 2, format.mode = ColorMode::Grayscale;
        MemoryImage stored(format, {0, 1, 2, 3, 4, 5});
        std::string error;
        auto upright = ham4q::imaging::TurnedUpright(stored, c.orientation, error);
        ASSERT_TRUE(upright) << error;
        ASSERT_EQ(upright->Format().width, c.width) << "orientation " << c.orientation;
        ASSERT_EQ(upright->Format().height, c.height) << "orientation " << c.orientation;
        std::vector<std::uint8_t> shown;
        for (int y = 0; y < c.height; ++y) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width));
            upright->ReadRow(y, row);
            shown.insert(shown.end(), row.begin(), row.end());
        }
        EXPECT_EQ(shown, c.shown) << "orientation " << c.orientation;
    }
    // RGB keeps each pixel's three bytes together.
    ImageFormat rgb;
    rgb.width = 2, rgb.height = 1, rgb.mode = ColorMode::Rgb;
    MemoryImage pair(rgb, {1, 2, 3, 4, 5, 6});
    std::string error;
    auto turned = ham4q::imaging::TurnedUpright(pair, 2, error);
    ASSERT_TRUE(turned);
    std::vector<std::uint8_t> row(6);
    turned->ReadRow(0, row);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
}

}  // namespace
