// Census rows tried against a fixed table and taken in order give the
// table of the plain census, row for row; a tried row is refused when it
// needed a new candidate or when candidates added since change one of its
// answers.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/picture.h"
#include "modules/classic/engine/candidate_table.h"
#include "modules/classic/engine/census.h"
#include "modules/classic/engine/census_speculation.h"

namespace ham4q_test {
namespace {

using ham4q::ColourEngine;
using ham4q::pictures::Picture;

class CensusSpeculationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ham4q::AllocCandidateTable(serial_));
        ASSERT_TRUE(ham4q::AllocCandidateTable(tried_));
    }
    void TearDown() override {
        ham4q::ReleaseCandidateTable(serial_);
        ham4q::ReleaseCandidateTable(tried_);
    }
    ColourEngine serial_, tried_;
};

// Soft ramps whose last rows are noise: candidates come early, then not
// for many rows, then densely.
Picture LateNoise(int width, int height) {
    Picture picture = ham4q::pictures::Smooth(width, height, 3);
    const Picture noise = ham4q::pictures::Noise(width, 3, 4);
    std::copy(noise.rgb.begin(), noise.rgb.end(), picture.rgb.end() - static_cast<std::ptrdiff_t>(noise.rgb.size()));
    return picture;
}

// Black and the light grey seed in turn: every pixel takes a candidate,
// so their counts run into the limit within a few hundred rows.
Picture SeedsInTurn(int width, int height) {
    Picture picture{width, height, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(width) * height)};
    for (std::size_t i = 0; i < picture.rgb.size() / 3; ++i)
        std::fill_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, i % 2 ? 240 : 0);
    return picture;
}

// Batches of rows tried against the table at the batch's start, then
// taken in order, each refused one taken again by CensusRow: after every
// batch the table is the plain census's.
TEST_F(CensusSpeculationTest, BatchesTakenInOrderGiveThePlainCensus) {
    struct Case {
        const char* name;
        Picture picture;
        int batch;
    };
    const Case cases[] = {
        {"noise", ham4q::pictures::Noise(97, 40, 1), 8},
        {"smooth", ham4q::pictures::Smooth(130, 60, 2), 16},
        {"smooth, noise in the last rows", LateNoise(64, 50), 8},
        {"one pixel wide", ham4q::pictures::Noise(1, 30, 5), 4},
        {"rows one at a time", ham4q::pictures::Smooth(40, 20, 6), 1},
        {"counts past their limit", SeedsInTurn(1024, 160), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<ham4q::TriedCensusRow> rows(static_cast<std::size_t>(c.batch));
        int taken = 0, refused = 0;
        for (int start = 0; start < c.picture.height; start += c.batch) {
            const int end = std::min(start + c.batch, c.picture.height);
            ham4q::ReadyCandidatesForTrial(tried_);
            for (int y = start; y < end; ++y)
                ham4q::TryCensusRow(tried_, c.picture.At(0, y), c.picture.width, rows[std::size_t(y - start)]);
            for (int y = start; y < end; ++y) {
                ham4q::CensusRow(serial_, c.picture.At(0, y), c.picture.width);
                if (ham4q::TakeTriedCensusRow(tried_, rows[std::size_t(y - start)])) {
                    ++taken;
                } else {
                    ++refused;
                    ham4q::CensusRow(tried_, c.picture.At(0, y), c.picture.width);
                }
                ASSERT_EQ(TableOf(tried_), TableOf(serial_)) << "after row " << y;
            }
        }
        EXPECT_GT(taken, 0);
        if (serial_.candTotal > 2) {
            EXPECT_GT(refused, 0) << "the first rows add candidates";
        } else {
            EXPECT_EQ(serial_.candCount[0], 65535) << "the fixture meant to reach the limit";
        }
    }
}

// A row tried before candidates came whose answers they change is
// refused and changes nothing; one whose answers they leave is taken.
TEST_F(CensusSpeculationTest, NewCandidatesRefuseOnlyTheRowsWhoseAnswersTheyChange) {
    const std::vector<std::uint8_t> grey(3 * 8, 128);  // 384 from black, 336 from the light grey
    const std::vector<std::uint8_t> black(3 * 8, 0);
    ham4q::ReadyCandidatesForTrial(tried_);
    ham4q::TriedCensusRow greyRow, blackRow;
    ham4q::TryCensusRow(tried_, grey.data(), 8, greyRow);
    ham4q::TryCensusRow(tried_, black.data(), 8, blackRow);
    EXPECT_TRUE(greyRow.needsNewCandidate);
    EXPECT_FALSE(ham4q::TakeTriedCensusRow(tried_, greyRow));
    ASSERT_FALSE(blackRow.needsNewCandidate);

    // A far colour added (a red) changes no answer for black.
    const std::vector<std::uint8_t> red = {240, 0, 0};
    ham4q::CensusRow(tried_, red.data(), 1);
    ASSERT_EQ(tried_.candTotal, 3u);
    EXPECT_TRUE(ham4q::TakeTriedCensusRow(tried_, blackRow));
    EXPECT_EQ(tried_.candCount[0], 20000 + 1) << "column 0 searches; the rest are held";

    // (16, 16, 0) tried: black at 32 is near enough.  Then (16, 16, 16),
    // 48 from black, becomes a candidate, 16 from the tried colour.
    ham4q::ReadyCandidatesForTrial(tried_);
    const std::vector<std::uint8_t> nearBlack = {16, 16, 0}, greyish = {16, 16, 16};
    ham4q::TriedCensusRow nearRow;
    ham4q::TryCensusRow(tried_, nearBlack.data(), 1, nearRow);
    ASSERT_FALSE(nearRow.needsNewCandidate);
    ham4q::CensusRow(tried_, greyish.data(), 1);
    ASSERT_EQ(tried_.candTotal, 4u);
    const Table after = TableOf(tried_);
    EXPECT_FALSE(ham4q::TakeTriedCensusRow(tried_, nearRow));
    EXPECT_EQ(TableOf(tried_), after) << "a refused row changes nothing";
}

}  // namespace
}  // namespace ham4q_test
