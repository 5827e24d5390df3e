// The dithers: each kernel's spread and the strength on a tiny gradient,
// worked out by hand from the kernels' fractions; the beams' diffusion,
// where a state's error reaches the next pixel of its own row; and the
// seen PSNR against hand-computed blurs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "modules/quality/engine/quality_encoder.h"
#include "modules/quality/engine/seen_psnr.h"

namespace ham4q::hamx::testing {
namespace {

using display::ChipSet;

// A palette of the sixteen greys of OCS HAM6: a grey target's nearest
// grey is always a base colour, so a pixel shows its target rounded.
Palette Greys() {
    Palette palette{GridOf(HamMode::Ham6, ChipSet::Ocs), {}};
    for (std::uint8_t l = 0; l < 16; ++l) palette.entries.push_back({l, l, l});
    return palette;
}

// The grey level each pixel shows, row by row (see below for a pixel
// whose guns differ).
std::vector<std::vector<int>> ShownLevels(const EncoderSettings& settings, int width, int height,
                                          int (*grey)(int x, int y)) {
    const Palette palette = Greys();
    WorkerGroup workers;
    RowEncoder encoder(settings, palette, width, workers);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x) row.insert(row.end(), 3, static_cast<std::uint8_t>(grey(x, y)));
        encoder.PushRow(row);
    }
    encoder.Finish();
    std::vector<std::vector<int>> levels;
    while (auto codes = encoder.PopCodes()) {
        Levels held{0, 0, 0};
        levels.emplace_back();
        for (const std::uint8_t code : *codes) {
            ReplayCode(CoderPalette(palette), code, held);
            // A beam may leave one gun behind for a pixel: the three guns'
            // levels as one number, red, green, blue in hex digits.
            levels.back().push_back(
                held[0] == held[1] && held[1] == held[2] ? held[0] : 0x1000 + (held[0] << 8 | held[1] << 4 | held[2]));
        }
    }
    return levels;
}

std::string Text(const std::vector<std::vector<int>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (const int l : row) text += std::to_string(l) + " ";
        text += "/ ";
    }
    return text;
}

// Rows of 128, 129 and 130, between levels 7 (119) and 8 (136), pixel by
// pixel as the fast quality diffuses them: each kernel and strength sends
// the error its own way.
TEST(Dither, EachKernelAndStrengthSpreadsTheErrorItsWay) {
    const struct {
        const char* what;
        Dither dither;
        int strength;
        std::vector<std::vector<int>> levels;
    } cases[] = {
        {"Floyd-Steinberg", Dither::FloydSteinberg, 100, {{8, 7, 8, 7, 8, 7}, {7, 8, 7, 8, 7, 8}, {8, 8, 7, 8, 8, 7}}},
        {"Sierra Lite", Dither::SierraLite, 100, {{8, 7, 8, 7, 8, 7}, {8, 7, 8, 7, 8, 8}, {8, 7, 8, 8, 7, 8}}},
        {"Atkinson", Dither::Atkinson, 100, {{8, 7, 8, 8, 7, 7}, {8, 7, 8, 7, 8, 8}, {8, 8, 8, 7, 8, 8}}},
        {"Jarvis-Judice-Ninke",
         Dither::JarvisJudiceNinke,
         100,
         {{8, 7, 8, 7, 8, 7}, {8, 7, 8, 8, 7, 8}, {8, 7, 8, 8, 7, 8}}},
        {"Floyd-Steinberg at 50 %",
         Dither::FloydSteinberg,
         50,
         {{8, 7, 8, 7, 8, 7}, {8, 7, 8, 7, 8, 8}, {8, 8, 8, 8, 7, 8}}},
        {"Floyd-Steinberg at 25 %",
         Dither::FloydSteinberg,
         25,
         {{8, 7, 8, 7, 8, 7}, {8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8}}},
        // The fast quality has no beam: seen is Floyd-Steinberg there.
        {"seen, fast", Dither::Seen, 100, {{8, 7, 8, 7, 8, 7}, {7, 8, 7, 8, 7, 8}, {8, 8, 7, 8, 8, 7}}},
        {"none", Dither::None, 100, {{8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8}}},
    };
    for (const auto& c : cases) {
        EncoderSettings settings{HamMode::Ham6, Quality::Fast, c.dither, 1, ChipSet::Ocs, c.strength};
        const auto levels = ShownLevels(settings, 6, 3, [](int, int y) { return 128 + y; });
        EXPECT_EQ(levels, c.levels) << c.what << ": expected " << Text(c.levels) << "got " << Text(levels);
    }
}

// A flat grey nearly halfway between two levels: a beam whose states carry
// their error to the right alternates the levels along the first row, which
// no row above feeds, and keeps the row's mean; on any number of threads.
TEST(Dither, BeamCarriesTheChosenPathsErrorAlongTheRow) {
    for (const Quality quality : {Quality::Good, Quality::Best})
        for (const Dither dither : {Dither::FloydSteinberg, Dither::SierraLite, Dither::JarvisJudiceNinke})
            for (const int threads : {1, 3}) {
                const std::string what = std::string(quality == Quality::Good ? "good" : "best") + ", kernel " +
                                         std::to_string(static_cast<int>(dither)) + ", " + std::to_string(threads) +
                                         " threads";
                EncoderSettings settings{HamMode::Ham6, quality, dither, threads, ChipSet::Ocs};
                const auto levels = ShownLevels(settings, 40, 30, [](int, int) { return 144; });
                ASSERT_EQ(levels.size(), 30u) << what;
                for (const std::size_t y : {std::size_t{0}, std::size_t{29}}) {
                    double sum = 0;
                    int changes = 0;
                    for (std::size_t x = 0; x < levels[y].size(); ++x) {
                        const int l = levels[y][x];
                        sum += l < 0x1000 ? 17.0 * l : 17.0 * (((l >> 8) & 15) + ((l >> 4) & 15) + (l & 15)) / 3;
                        if (x > 0 && l != levels[y][x - 1]) ++changes;
                    }
                    const double mean = sum / static_cast<double>(levels[y].size());
                    // Jarvis-Judice-Ninke keeps only a quarter of the error on the row.
                    if (dither != Dither::JarvisJudiceNinke) {
                        EXPECT_NEAR(mean, 144, 2.0) << what << ", row " << y << ": " << Text({levels[y]});
                    }
                    EXPECT_GE(changes, 20) << what << ", row " << y << ": " << Text({levels[y]});
                }
            }
}

TEST(SeenPsnr, HandComputedBlurs) {
    const struct {
        const char* what;
        int width, height;
        std::vector<std::uint8_t> a, b;
        double expected;
    } cases[] = {
        // A flat difference of 10 stays 10 under any blur: 10 log10(255^2 / 100).
        {"flat offset", 3, 2, std::vector<std::uint8_t>(18, 100), std::vector<std::uint8_t>(18, 110), 28.1308},
        // One pixel 10 brighter in the middle of 7 x 7: the blur spreads it
        // as the taps' outer product, the sum of whose squares is 0.079688;
        // 10 log10(255^2 / (100 * 0.079688 / 49)).
        {"one pixel", 7, 7, std::vector<std::uint8_t>(147, 50),
         [] {
             std::vector<std::uint8_t> b(147, 50);
             for (std::size_t c = 0; c < 3; ++c) b[3 * (3 * 7 + 3) + c] = 60;
             return b;
         }(),
         56.0193},
    };
    for (const auto& c : cases) {
        const double psnr = SeenPsnr(c.a, c.b, c.width, c.height);
        EXPECT_NEAR(psnr, c.expected, 0.001) << c.what << ": expected " << c.expected << ", got " << psnr;
    }
    const std::vector<std::uint8_t> same(12, 7);
    EXPECT_TRUE(std::isinf(SeenPsnr(same, same, 2, 2))) << "equal pictures";
    EXPECT_THROW(SeenPsnr(same, same, 3, 2), std::invalid_argument) << "size that does not match";
}

}  // namespace
}  // namespace ham4q::hamx::testing
