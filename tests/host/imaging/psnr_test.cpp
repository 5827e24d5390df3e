// PSNR of RGB pictures.
#include "host/imaging/psnr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ham4q::imaging {
namespace {

TEST(Psnr, KnownPictures) {
    const RgbImage black{2, 1, std::vector<std::uint8_t>(6, 0)};
    const RgbImage white{2, 1, std::vector<std::uint8_t>(6, 255)};
    // One byte of six off by 6: MSE 6, PSNR 10 log10(65025 / 6) = 40.35 dB.
    RgbImage nearlyBlack = black;
    // Byte 4 is the green of the second pixel, so the error is neither in the first pixel nor in
    // the first channel.
    nearlyBlack.pixels[4] = 6;
    struct Case {
        const char* what;
        RgbImage a, b;
        std::string expected;
    };
    // Identical pictures have MSE 0 and an infinite ratio. Black against white has MSE 65025, so
    // the ratio is 1 and its logarithm 0.
    const std::vector<Case> cases = {
        {"identical", black, black, "inf"},
        {"black against white", black, white, "0.00"},
        {"one byte off by 6", black, nearlyBlack, "40.35"},
        {"either order", nearlyBlack, black, "40.35"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto psnr = Psnr(c.a, c.b, error);
        ASSERT_TRUE(psnr) << c.what << ": " << error;
        // The formatted text is compared, so two decimals decide and no floating-point tolerance
        // is needed.
        EXPECT_EQ(FormatPsnr(*psnr), c.expected) << c.what << ": expected " << c.expected << ", got " << *psnr;
    }
}

TEST(Psnr, DifferentSizesAreAnError) {
    std::string error;
    // Both pictures hold two pixels in six bytes, so comparing buffer lengths would not tell them
    // apart; width and height must be compared.
    EXPECT_FALSE(
        Psnr(RgbImage{2, 1, std::vector<std::uint8_t>(6)}, RgbImage{1, 2, std::vector<std::uint8_t>(6)}, error));
    EXPECT_EQ(error, "pictures differ in size: 2 x 1 and 1 x 2");
}

TEST(ToRgb, GrayAndIndexedBecomeRgb) {
    ImageFormat gray{2, 1, ColorMode::Grayscale, {}, {}, {}};
    MemoryImage graySource(gray, {9, 200});
    EXPECT_EQ(ToRgb(graySource).pixels, (std::vector<std::uint8_t>{9, 9, 9, 200, 200, 200}));

    ImageFormat indexed{2, 1, ColorMode::Indexed, {}, {}, {}};
    // Entries not set here stay 0, so index 3 becomes 1, 2, 3 and index 0 becomes black.
    indexed.red[3] = 1, indexed.green[3] = 2, indexed.blue[3] = 3;
    MemoryImage indexedSource(indexed, {3, 0});
    EXPECT_EQ(ToRgb(indexedSource).pixels, (std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0}));
}

}  // namespace
}  // namespace ham4q::imaging
