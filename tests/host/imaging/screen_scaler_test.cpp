// Scaling pictures to a screen: the sizes a picture takes for each fit and
// pixel aspect, the JPEG decoding scale, and the Lanczos-3 result against
// ImageMagick's on a zone plate and photograph-like pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/psnr.h"
#include "host/imaging/scratch_dir.h"
#include "host/imaging/screen_scaler.h"

namespace ham4q::imaging::testing {
namespace {

TEST(ScaledPictureSize, KeepsTheShapeOnTheScreensPixels) {
    const double pal = 1.0, ntsc = 44.0 / 52, palLace = 2.0, superhires = 11.0 / 44;
    struct Case {
        int width, height;
        ScreenTarget target;
        ScaledSize expected;
    } cases[] = {
        {4000, 3000, {320, 256, pal, ScreenFit::Pad}, {320, 240}},
        {4000, 3000, {320, 256, pal, ScreenFit::Crop}, {341, 256}},
        {4000, 3000, {320, 256, pal, ScreenFit::Stretch}, {320, 256}},
        // NTSC pixels are narrower than tall: a 4:3 picture needs more
        // of them across than down.
        {4000, 3000, {320, 200, ntsc, ScreenFit::Pad}, {315, 200}},
        {4000, 3000, {320, 200, ntsc, ScreenFit::Crop}, {320, 203}},
        {3000, 4000, {320, 512, palLace, ScreenFit::Pad}, {192, 512}},
        {1000, 1000, {1280, 256, superhires, ScreenFit::Pad}, {1024, 256}},
        // Thin pictures keep at least a pixel.
        {1, 30000, {320, 256, pal, ScreenFit::Pad}, {1, 256}},
        {30000, 1, {320, 256, pal, ScreenFit::Crop}, {30000 * 256, 256}},
    };
    for (const Case& c : cases) {
        const ScaledSize size = ScaledPictureSize(c.width, c.height, c.target);
        EXPECT_EQ(size.width, c.expected.width) << c.width << " x " << c.height;
        EXPECT_EQ(size.height, c.expected.height) << c.width << " x " << c.height;
    }
}

TEST(JpegShrinkFor, LeavesTwiceTheScaledSize) {
    EXPECT_EQ(JpegShrinkFor(6000, 4000, {320, 213}), 8);
    EXPECT_EQ(JpegShrinkFor(2560, 1704, {320, 213}), 4);
    EXPECT_EQ(JpegShrinkFor(2556, 1704, {320, 213}), 2);
    EXPECT_EQ(JpegShrinkFor(1000, 800, {320, 256}), 1);
    EXPECT_EQ(JpegShrinkFor(6000, 4000, {1280, 512}), 2);
}

class ScreenScalerTest : public ScratchDirTest {
  protected:
    // A zone plate: rings whose frequency rises to the edges, where a
    // scaler that aliases draws false rings.
    void WriteZonePlate(const std::string& name) {
        RgbImage image{1024, 1024, {}};
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                const double r2 = (x - 512.0) * (x - 512.0) + (y - 512.0) * (y - 512.0);
                const auto level = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::cos(M_PI * r2 / 1024)));
                image.pixels.insert(image.pixels.end(), 3, level);
            }
        std::string error;
        ASSERT_TRUE(WritePng(Path(name), image, error)) << error;
    }
};

// Two correct Lanczos-3 downscalers agree to well over 35 dB when they
// place pixel centres alike (ImageMagick's -resize and its -distort
// Resize, which do not, differ by 33 to 34 dB on the zone plate).
TEST_F(ScreenScalerTest, LanczosAgreesWithImageMagick) {
    struct Case {
        const char* what;
        const char* make;  // writes in.png; none: the zone plate
        const char* size;
        int width, height;
    } cases[] = {
        {"zone plate", nullptr, "320x256", 320, 256},
        {"zone plate, anisotropic", nullptr, "320x200", 320, 200},
        {"photograph-like", "convert-im6.q16 -seed 7 -size 1600x1200 plasma:fractal -blur 0x1 in.png", "320x256", 320,
         256},
        {"photograph-like, upscaled", "convert-im6.q16 -seed 9 -size 200x150 plasma:fractal in.png", "352x282", 352,
         282},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.make)
            ASSERT_TRUE(Run(c.make));
        else
            WriteZonePlate("in.png");
        ASSERT_TRUE(
            Run(std::string("convert-im6.q16 in.png -filter Lanczos -resize ") + c.size + "! -depth 8 ppm:ref.ppm"));
        const auto reference = ParsePpm(Read("ref.ppm"));
        ASSERT_TRUE(reference);
        OpenedImage scaled = OpenForScreen(Path("in.png"), {c.width, c.height, 1.0, ScreenFit::Stretch}, {}, {});
        ASSERT_TRUE(scaled.image) << scaled.error;
        std::string error;
        const auto psnr = Psnr(ToRgb(*scaled.image), *reference, error);
        ASSERT_TRUE(psnr) << error;
        EXPECT_GE(*psnr, 35.0);
        std::printf("%s: %s dB\n", c.what, FormatPsnr(*psnr).c_str());
    }
}

TEST_F(ScreenScalerTest, ProgressCountsTheScreensRows) {
    ASSERT_TRUE(Run("convert-im6.q16 -size 900x700 gradient:red-blue in.png"));
    int calls = 0, last = 0, total = 0;
    OpenedImage scaled = OpenForScreen(Path("in.png"), {320, 256, 1.0, ScreenFit::Pad}, {}, [&](int done, int of) {
        EXPECT_GT(done, last);
        ++calls, last = done, total = of;
    });
    ASSERT_TRUE(scaled.image) << scaled.error;
    EXPECT_GT(calls, 1);
    EXPECT_EQ(last, 256);
    EXPECT_EQ(total, 256);
}

}  // namespace
}  // namespace ham4q::imaging::testing
