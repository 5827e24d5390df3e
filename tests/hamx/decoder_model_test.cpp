// The encoder's decoder model against netpbm's ilbmtoppm and the view
// decoder, on random code streams written by the encoder's own packers.
#include "hamx/decoder_model.h"

#include <gtest/gtest.h>

#include <random>

#include "hamx/ham_ilbm_file.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "imaging/scratch_dir.h"

namespace ham4q::hamx::testing {
namespace {

using host::testing::ParsePpm;

class DecoderModelTest : public host::testing::ScratchDirTest {};

TEST_F(DecoderModelTest, MatchesIlbmtoppmAndViewOnRandomStreams) {
    struct Case {
        const char* what;
        HamMode mode;
        bool byteRun1;
    };
    const Case cases[] = {{"HAM6 raw", HamMode::Ham6, false},
                          {"HAM6 ByteRun1", HamMode::Ham6, true},
                          {"HAM8 raw", HamMode::Ham8, false},
                          {"HAM8 ByteRun1", HamMode::Ham8, true}};
    unsigned seed = 7;
    for (const auto& c : cases) {
        const HamFormat format = FormatOf(c.mode);
        std::mt19937 random(seed++);
        // A colour map with low bits set, so a model that drops or keeps
        // the wrong bits shows it.
        std::vector<std::uint8_t> colourMap(3 * static_cast<std::size_t>(format.baseColours));
        for (auto& byte : colourMap) byte = static_cast<std::uint8_t>(random());
        const int width = 141, height = 7;
        std::vector<std::vector<std::uint8_t>> rows(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool repeat = y == 3 && x > 0;  // one row of long runs
                rows[y].push_back(repeat ? rows[y].back()
                                         : static_cast<std::uint8_t>(random() % (1u << format.planes)));
            }
        std::vector<std::uint8_t> model;
        for (const auto& codes : rows) {
            std::vector<std::uint8_t> out(3 * codes.size());
            DecodeRow(format, codes, colourMap, out);
            model.insert(model.end(), out.begin(), out.end());
        }
        const auto file = HamIlbmFile(c.mode, width, colourMap, rows, c.byteRun1);
        Write("in.ilbm", file);
        ASSERT_TRUE(Run("ilbmtoppm in.ilbm > out.ppm")) << c.what;
        const auto reference = ParsePpm(Read("out.ppm"));
        ASSERT_TRUE(reference) << c.what;
        EXPECT_EQ(model, reference->pixels) << c.what << ": model differs from ilbmtoppm";
        std::string error;
        const auto view = host::DecodeHamIlbm(file, error);
        ASSERT_TRUE(view) << c.what << ": " << error;
        EXPECT_EQ(model, view->pixels) << c.what << ": model differs from the view decoder";
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
