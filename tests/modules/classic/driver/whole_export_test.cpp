// Whole exports through Start, both passes and Finish with the real colour
// engine: files compared byte for byte with an independent model, and
// read back by netpbm's ilbmtoppm.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_contents.h"
#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "recording_backend.h"
#include "reference_encoder.h"
#include "start_fixture.h"
#include "test_host.h"
#include "win16/testing.h"

namespace ham4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test runs complete exports against a scripted host, then examines what is left at target_.
// The backend answers with that path and with IDOK, so an export needs no further input once it
// has begun.
class WholeExportTest : public StartFixture {
  protected:
    void SetUp() override {
        StartFixture::SetUp();
        backend_->savePath = target_;
        backend_->messageAnswer = IDOK;
    }

    // Start, every requested row, Finish; the file's bytes (empty if none).
    Bytes Export(const HostImage& image) {
        StartOn(image);
        // Fatal gtest assertions need a void function, so this one uses EXPECT. After a failed
        // start the loop is skipped, but Finish still runs.
        EXPECT_EQ(state.result, resultOk);
        // The result is tested first, so no further row is taken from the host once a step has
        // failed. The loop otherwise ends when the host has no requested row to deliver.
        while (state.result == resultOk && host_.DeliverRequestedRow()) {
            host_.Enter();
            ContinueExport(state);
        }
        EXPECT_EQ(state.result, resultOk);
        host_.Enter();
        FinishExport(state);
        EXPECT_EQ(state.result, resultOk);
        // Checked after Finish and before the file is read, so a handle or file left open is
        // reported for the export that left it.
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        EXPECT_EQ(win16::testing::LiveFiles(), 0u);
        return FileBytes(target_);
    }
    // ilbmtoppm reads the file and gives a PPM of the picture's size.
    void ExpectReadable(int width, int height) {
        const std::string ppm = directory_ / "out.ppm";
        // The single quotes keep a space in the directory's path from splitting it into two shell
        // arguments.
        const std::string command = "ilbmtoppm '" + target_ + "' > '" + ppm + "' 2>/dev/null";
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(std::system(command.c_str()), 0) << "ilbmtoppm refused the file";
        std::ifstream in(ppm);
        std::string magic;
        // The zeros make an unreadable header fail the size checks below.
        int w = 0, h = 0;
        in >> magic >> w >> h;
        EXPECT_EQ(magic, "P6");
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    // directory_ belongs to the base class, so it is constructed before this initializer uses it.
    std::string target_ = directory_ / "picture.ham";
};

// Gives the model plain RGB whatever the host's mode: interleaved triples in mode 3, palette
// lookups in mode 2, and otherwise one grey level used for all three channels.
std::vector<RgbPixel> PixelsOf(const HostImage& image) {
    std::vector<RgbPixel> pixels;
    for (int i = 0; i < image.width * image.height; ++i) {
        if (image.colorMode == 3) {
            pixels.push_back({image.bytes[3 * i], image.bytes[3 * i + 1], image.bytes[3 * i + 2]});
        } else if (image.colorMode == 2) {
            const auto k = image.bytes[std::size_t(i)];
            pixels.push_back({image.red[k], image.green[k], image.blue[k]});
        } else {
            const int v = image.bytes[std::size_t(i)];
            pixels.push_back({v, v, v});
        }
    }
    return pixels;
}

// The same seed gives the same image on every platform, since the standard fixes the output of
// mt19937. The palette is filled in every mode, though PixelsOf reads it only in mode 2.
HostImage Noise(std::int16_t mode, std::int16_t width, std::int16_t height, unsigned seed) {
    HostImage image;
    image.colorMode = mode;
    image.width = width;
    image.height = height;
    std::mt19937 random(seed);
    const int count = width * height * image.BytesPerPixel();
    for (int i = 0; i < count; ++i) image.bytes.push_back(std::uint8_t(random()));
    for (int k = 0; k < 256; ++k) {
        image.red[k] = std::uint8_t(random());
        image.green[k] = std::uint8_t(random());
        image.blue[k] = std::uint8_t(random());
    }
    return image;
}

HostImage Gradient(std::int16_t width, std::int16_t height) {
    HostImage image = SolidRgb(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &image.bytes[std::size_t(3 * (y * width + x))];
            // Red runs from 0 to exactly 255 across the row: at width 33, column 16 gives 16 * 255
            // / 32 = 127. A width of 1 divides by 1 instead of 0 and gives 0.
            p[0] = std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // Blue wraps, so neighbouring pixels jump while red and green change slowly: x = 3, y
            // = 2 gives 293 % 256 = 37.
            p[2] = std::uint8_t((x * 37 + y * 91) % 256);
        }
    return image;
}

TEST_F(WholeExportTest, FilesMatchTheModelByteForByte) {
    struct Case {
        const char* name;
        HostImage image;
    };
    const Case cases[] = {
        {"one pixel", SolidRgb(1, 1, 200, 40, 90)},
        {"flat colour", SolidRgb(17, 3, 100, 30, 200)},
        {"gradient 33 x 7", Gradient(33, 7)},
        {"rgb noise 9 x 5", Noise(3, 9, 5, 1)},
        {"rgb noise 40 x 12 (many candidates)", Noise(3, 40, 12, 2)},
        {"grayscale noise 16 x 4", Noise(1, 16, 4, 3)},
        {"indexed noise 21 x 6", Noise(2, 21, 6, 4)},
        {"tall, interlaced 5 x 9", Gradient(5, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that wrote nothing could pass on the file of the case before it.
        std::filesystem::remove(target_);
        const Bytes file = Export(c.image);
        // Only pictures taller than wide count as interlaced; of these cases that is 5 x 9 alone.
        const bool interlaced = c.image.width < c.image.height;
        const Bytes expected = ReferenceHamFile(PixelsOf(c.image), c.image.width, c.image.height, interlaced);
        // Must be fatal, because the loop below indexes both vectors by the length of one.
        ASSERT_EQ(file.size(), expected.size());
        for (std::size_t i = 0; i < file.size(); ++i)
            if (file[i] != expected[i]) {
                ADD_FAILURE() << "first difference at byte " << i << ": expected " << int(expected[i]) << ", got "
                              << int(file[i]);
                break;
            }
        ExpectReadable(c.image.width, c.image.height);
    }
}

TEST_F(WholeExportTest, IndexedImageOfOneColourEncodesLikeTheRgbImage) {
    HostImage indexed = Noise(2, 13, 4, 5);
    // With every palette entry alike, the random indices all mean the same colour, so the file may
    // not depend on them.
    for (int k = 0; k < 256; ++k) indexed.red[k] = 70, indexed.green[k] = 140, indexed.blue[k] = 210;
    const Bytes fromIndexed = Export(indexed);
    std::filesystem::remove(target_);
    const Bytes fromRgb = Export(SolidRgb(13, 4, 70, 140, 210));
    // Two failed exports would both be empty and compare equal; this rules that out.
    EXPECT_FALSE(fromRgb.empty());
    EXPECT_EQ(fromIndexed, fromRgb);
}

TEST_F(WholeExportTest, StandardSizeAndItsHeader) {
    const Bytes file = Export(Gradient(320, 200));
    // Fatal, so that the fixed offsets below are known to lie inside the file.
    ASSERT_EQ(file.size(), 48168u);
    EXPECT_EQ(file[34], 10);
    EXPECT_EQ(file[103], 0x00);
    EXPECT_EQ(file[102], 0x08);
    ExpectReadable(320, 200);
}

TEST_F(WholeExportTest, ImageWithoutRowsCreatesNoFile) {
    const Bytes file = Export(SolidRgb(10, 0, 1, 2, 3));
    // Start's request is already the empty one, so no row was delivered.
    EXPECT_EQ(host_.block().requestTop, 0);
    EXPECT_EQ(host_.block().requestBottom, 0);
    EXPECT_TRUE(file.empty());
    // The whole directory is checked, so a leftover under another name fails too. ExpectReadable
    // is not called here, as it would put out.ppm there.
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

}  // namespace
}  // namespace ham4q::testing
