// The PNG writer: what it writes reads back unchanged, with libpng and
// with netpbm.
#include "host/imaging/png_writer.h"

#include <gtest/gtest.h>

#include "host/imaging/image_reader.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

using PngWriterTest = ScratchDirTest;

TEST_F(PngWriterTest, RoundTripsThroughTheReaderAndNetpbm) {
    RgbImage picture{5, 3, {}};
    // The 45 bytes run 3, 20, 37 and so on, wrapping past 255: i = 15 gives 258, stored as 2. As
    // 17 is odd, no value repeats here, so a swapped channel, pixel or row changes the picture.
    for (int i = 0; i < 5 * 3 * 3; ++i) picture.pixels.push_back(static_cast<std::uint8_t>(i * 17 + 3));
    std::string error;
    ASSERT_TRUE(WritePng(Path("out.png"), picture, error)) << error;

    const auto source = OpenImage(Path("out.png"), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Format().mode, ColorMode::Rgb);
    EXPECT_EQ(ToRgb(*source), picture);

    ASSERT_TRUE(Run("pngtopam out.png > out.ppm"));
    const auto viaNetpbm = ParsePpm(Read("out.ppm"));
    ASSERT_TRUE(viaNetpbm);
    EXPECT_EQ(*viaNetpbm, picture);
}

TEST_F(PngWriterTest, RefusesBadPicturesAndUnwritablePaths) {
    std::string error;
    // 2 x 2 pixels of three bytes need 12, so this buffer is one byte short.
    EXPECT_FALSE(WritePng(Path("a.png"), RgbImage{2, 2, std::vector<std::uint8_t>(11)}, error));
    EXPECT_EQ(error, "picture has 11 bytes, not 12");
    // A width of 0 needs 0 bytes and the buffer is empty, so a length check alone would accept
    // this picture.
    EXPECT_FALSE(WritePng(Path("b.png"), RgbImage{0, 2, {}}, error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    // The picture itself is valid, so the refusal has to come from opening the path.
    EXPECT_FALSE(WritePng(Path("no/such/folder/c.png"), RgbImage{1, 1, {1, 2, 3}}, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace ham4q::imaging::testing
