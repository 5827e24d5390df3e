// The bundled sample picture is what the generator draws.
#include "tools/sample_picture.h"

#include <gtest/gtest.h>

#include "host/imaging/image_reader.h"

namespace ham4q::imaging {
namespace {

TEST(SamplePicture, CommittedFileMatchesTheGenerator) {
    std::string error;
    const auto source = OpenImage(HAM4Q_SOURCE_DIR "/samples/sample.png", error);
    // Stops here if the file does not open, because the checks below dereference source.
    ASSERT_TRUE(source) << error;
    // Size and mode are checked on their own so that a mismatch shows its values; the pixel
    // comparison only tells that something differs.
    EXPECT_EQ(source->Format().width, tools::kSampleWidth);
    EXPECT_EQ(source->Format().height, tools::kSampleHeight);
    EXPECT_EQ(source->Format().mode, ColorMode::Rgb);
    EXPECT_TRUE(ToRgb(*source) == tools::MakeSamplePicture())
        << "samples/sample.png is out of date: rebuild it with make_sample";
}

}  // namespace
}  // namespace ham4q::imaging
