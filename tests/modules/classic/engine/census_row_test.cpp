// The row census against the pixel steps it stands for: the same
// candidates, counts and held colour after every row, on rows the walk
// takes with branches and rows of grain it takes with masks (grain that
// ends within the row too), on full tables and on counts at their top.
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/picture.h"
#include "modules/classic/engine/candidate_table.h"
#include "modules/classic/engine/census.h"

namespace ham4q_test {
namespace {

using ham4q::ColourEngine;
using ham4q::pictures::Picture;

// A left-to-right ramp from red through green to blue, a level every few
// pixels: out of reach at regular places, never jumping.
Picture Ramp(int width, int height) {
    Picture p{width, height, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(width) * height)};
    std::uint8_t* out = p.rgb.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int t = 510 * x / (width - 1);
            *out++ = static_cast<std::uint8_t>(std::max(0, 255 - t));
            *out++ = static_cast<std::uint8_t>(255 - std::abs(255 - t));
            *out++ = static_cast<std::uint8_t>(std::max(0, t - 255));
        }
    return p;
}

// A smooth picture with bands of noise across it: each row goes from
// smooth to grain and back several times.
Picture GrainBands(int width, int height) {
    Picture p = ham4q::pictures::Smooth(width, height, 3);
    const Picture noise = ham4q::pictures::Noise(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 37 + y / 5) % 3 == 1)
                for (int c = 0; c < 3; ++c) p.rgb[3 * (std::size_t(y) * width + x) + c] = noise.At(x, y)[c];
    return p;
}

// Appends distinct colours until the table holds `total` candidates.
void FillTable(ColourEngine& engine, std::uint32_t total) {
    for (std::uint32_t key = 4095; engine.candTotal < total; --key) {
        const std::uint32_t i = engine.candTotal++;
        engine.candRed[i] = static_cast<std::uint8_t>((key >> 8) << 4);
        engine.candGreen[i] = static_cast<std::uint8_t>((key >> 4 & 15) << 4);
        engine.candBlue[i] = static_cast<std::uint8_t>((key & 15) << 4);
        engine.candCount[i] = 1;
    }
}

void CountsNearTheTop(ColourEngine& engine) {
    for (std::uint32_t i = 0; i < engine.candTotal; ++i) engine.candCount[i] = 65533;
}

class CensusRowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ham4q::AllocCandidateTable(pixels_));
        ASSERT_TRUE(ham4q::AllocCandidateTable(rows_));
    }
    void TearDown() override {
        ham4q::ReleaseCandidateTable(pixels_);
        ham4q::ReleaseCandidateTable(rows_);
    }
    ColourEngine pixels_, rows_;
};

TEST_F(CensusRowTest, AgreesWithThePixelStepsRowAfterRow) {
    struct Case {
        const char* name;
        Picture picture;
        std::function<void(ColourEngine&)> prepare;  // on both tables before the first row
        ham4q::CandidateSearch search = ham4q::CandidateSearch::cached;
    };
    const auto none = [](ColourEngine&) {};
    const Case cases[] = {
        {"noise", ham4q::pictures::Noise(203, 30, 1), none},
        {"smooth", ham4q::pictures::Smooth(203, 30, 2), none},
        {"ramp", Ramp(257, 4), none},
        {"grain in bands", GrainBands(300, 30), none},
        {"noise on a table one short of full", ham4q::pictures::Noise(150, 10, 5),
         [](ColourEngine& e) { FillTable(e, ham4q::kCandidateCapacity - 1); }},
        {"noise on a full table", ham4q::pictures::Noise(150, 10, 6),
         [](ColourEngine& e) { FillTable(e, ham4q::kCandidateCapacity); }},
        {"noise, counts near their top", ham4q::pictures::Noise(150, 20, 7),
         [](ColourEngine& e) {
             FillTable(e, 600);
             CountsNearTheTop(e);
         }},
        {"noise, plain search", ham4q::pictures::Noise(150, 20, 8), none, ham4q::CandidateSearch::scalar},
        {"one column", ham4q::pictures::Noise(1, 20, 9), none},
        {"two columns", ham4q::pictures::Noise(2, 20, 10), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        pixels_.candidateSearch = rows_.candidateSearch = c.search;
        c.prepare(pixels_);
        c.prepare(rows_);
        for (int y = 0; y < c.picture.height; ++y) {
            for (int x = 0; x < c.picture.width; ++x) {
                const std::uint8_t* p = c.picture.At(x, y);
                ham4q::CensusPixel(pixels_, {p[0], p[1], p[2]}, static_cast<std::int16_t>(x));
            }
            ham4q::CensusRow(rows_, c.picture.At(0, y), c.picture.width);
            ASSERT_EQ(TableOf(rows_), TableOf(pixels_)) << "after row " << y;
        }
    }
}

}  // namespace
}  // namespace ham4q_test
