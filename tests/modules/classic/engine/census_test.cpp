// The candidate census: allocation and its failures, the simplified HAM
// simulation, the nearest-candidate rule and the table's limits.
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/classic/engine/census.h"
#include "modules/classic/engine/engine_fixture.h"

namespace ham4q_test {
namespace {

using CensusTest = EngineTest;

// Adds up the counts of the candidates in use and leaves out the entries from candTotal on. The
// 64-bit start value makes std::accumulate add in 64 bits, so many large 16-bit counts can't
// overflow the sum.
std::uint64_t CountSum() {
    return std::accumulate(engine.candCount, engine.candCount + engine.candTotal, std::uint64_t{0});
}

// A new table isn't empty: black takes index 0 and grey 240 index 1, so candidates added by the
// other tests start at index 2. The four live handles match the four arrays, three for the
// components and one for the counts.
TEST_F(CensusTest, AllocationSeedsBlackAndGrey) {
    ASSERT_TRUE(ham4q::AllocCandidateTable(engine));
    EXPECT_EQ(engine.candTotal, 2u);
    EXPECT_EQ(Candidate(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Candidate(1), (Rgb{240, 240, 240}));
    EXPECT_EQ(engine.candCount[0], 20000);
    EXPECT_EQ(engine.candCount[1], 15000);
    EXPECT_EQ(engine.candCount[999], 0);
    EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), 4u);

    ham4q::ReleaseCandidateTable(engine);
    ExpectTableReleased();
}

TEST_F(CensusTest, FailedAllocationReleasesWhatItTook) {
    // Fails each of the four allocations in turn. With failing at 3, two allocations have already
    // succeeded, and both must be undone.
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of 4 fails");
        engine = ham4q::ColourEngine{};
        win16::testing::Faults faults;
        faults.failGlobalAlloc = failing;
        win16::testing::SetFaults(faults);

        EXPECT_FALSE(ham4q::AllocCandidateTable(engine));
        ExpectTableReleased();
        win16::testing::ClearFaults();
    }
}

// Flat pictures: the first pixel of each row goes to the search, the rest
// hold the same colour and are reachable.
TEST_F(CensusTest, FlatPictures) {
    struct Case {
        const char* name;
        Rgb colour;
        std::uint32_t total;  // candTotal after 3 rows of 5
        std::uint32_t countedIndex;
        std::uint16_t count;
    };
    // Row 0 appends (200, 100, 50) with count 1, and the first pixels of rows 1 and 2 raise it to
    // 3. The other two colours lie near a seed, so their three searches go to its count: 20000 + 3
    // and 15000 + 3.
    const Case cases[] = {
        {"far from both seeds", {200, 100, 50}, 3, 2, 3},
        {"within 32 of black", {16, 0, 0}, 2, 0, 20003},
        {"within 32 of grey", {255, 240, 224}, 2, 1, 15003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        ham4q::AllocCandidateTable(engine);
        CensusRows(std::vector<Row>(3, Row(5, c.colour)));
        EXPECT_EQ(engine.candTotal, c.total) << "expected candTotal " << c.total << ", got " << engine.candTotal;
        EXPECT_EQ(engine.candCount[c.countedIndex], c.count)
            << "expected count " << c.count << ", got " << engine.candCount[c.countedIndex];
        ham4q::ReleaseCandidateTable(engine);
    }
}

// Each component is rounded down to a multiple of 16: 201 gives 192, 109 gives 96 and 63 gives 48.
// Rounding to the nearest would give 112 and 64 for the last two.
TEST_F(CensusTest, NewCandidateIsTheQuantisedColour) {
    ham4q::AllocCandidateTable(engine);
    CensusRows({Row{{201, 109, 63}}});
    ASSERT_EQ(engine.candTotal, 3u);
    EXPECT_EQ(Candidate(2), (Rgb{192, 96, 48}));
    EXPECT_EQ(engine.candCount[2], 1);
    EXPECT_EQ(Held(), (Rgb{192, 96, 48}));
}

// The search: lowest index of the smallest distance, and a distance of
// exactly 32 is counted rather than added.
TEST_F(CensusTest, NearestCandidateRule) {
    struct Case {
        const char* name;
        Rgb pixel;
        std::uint32_t countedIndex;  // 4 = appended as a new candidate
    };
    // Distances are sums of absolute differences. (144, 144, 128) is 16 + 16 = 32 from both added
    // candidates, so index 2 wins the tie. (160, 144, 128) is 16 from index 2 and 48 from index 3.
    const Case cases[] = {
        {"equal distances count for the lower index", {144, 144, 128}, 2},
        {"the nearer of two wins", {160, 144, 128}, 2},
        {"the nearer one wins even at a higher index", {128, 160, 128}, 3},
        {"a distance of 48 makes a new candidate", {160, 128, 176}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        ham4q::AllocCandidateTable(engine);
        AddCandidate({160, 128, 128}, 1);
        AddCandidate({128, 160, 128}, 1);
        CensusRows({Row{c.pixel}});
        if (c.countedIndex == 4) {
            EXPECT_EQ(engine.candTotal, 5u);
            EXPECT_EQ(Candidate(4), c.pixel);
        } else {
            EXPECT_EQ(engine.candTotal, 4u);
            EXPECT_EQ(engine.candCount[c.countedIndex], 2)
                << "expected candidate " << c.countedIndex << " to be counted";
            // After a counted pixel the held colour is the candidate's, not the pixel's own, so
            // the next pixel in the row is judged from there.
            EXPECT_EQ(Held(), Candidate(c.countedIndex));
        }
        ham4q::ReleaseCandidateTable(engine);
    }
}

// The modify simulation: the three tests run in turn on the differences
// the earlier ones left; the remaining error is dR + 2 dB.
TEST_F(CensusTest, ModifySimulation) {
    struct Case {
        const char* name;
        Rgb held, pixel;
        int column;
        Rgb heldAfter;
        bool searched;
    };
    // A component is modified only if its difference is strictly larger than the other two, tested
    // in the order red, green, blue. In the second case green's 48 goes first, then blue's 32
    // beats red's 16; red's turn is over, so an error of 16 stays. An error of 16 is reachable,
    // one of 32 is searched.
    const Case cases[] = {
        {"dR = dG = 32, dB = 0 modifies nothing and is searched", {64, 64, 64}, {96, 96, 64}, 1, {96, 96, 64}, true},
        {"dR 16, dG 48, dB 32 takes green then blue and is reachable",
         {64, 64, 64},
         {80, 112, 96},
         1,
         {64, 112, 96},
         false},
        {"dR 48, dG 32, dB 16 takes all three", {64, 64, 64}, {112, 96, 80}, 1, {112, 96, 80}, false},
        {"dR = dG = 16 modifies nothing; error 16 is reachable", {64, 64, 64}, {80, 80, 64}, 1, {64, 64, 64}, false},
        {"dG = dB = 16 keeps blue's 16, counted twice: searched", {64, 64, 64}, {64, 80, 80}, 1, {64, 80, 80}, true},
        {"column 0 always searches", {64, 64, 64}, {80, 112, 96}, 0, {80, 112, 96}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        ham4q::AllocCandidateTable(engine);
        SetHeld(c.held);
        // A search either raises a count or appends a candidate, and both change this sum. A
        // reachable pixel leaves it as it was.
        const std::uint64_t before = CountSum() + engine.candTotal;
        SetPixel(c.pixel, c.column);
        ham4q::CensusPixel(engine, current, currentColumn);
        const bool searched = CountSum() + engine.candTotal != before;
        EXPECT_EQ(searched, c.searched) << "expected searched " << c.searched << ", got " << searched;
        // Compared for reachable pixels only, since a search replaces the held colour with a
        // candidate's.
        if (!c.searched) {
            EXPECT_EQ(Held(), c.heldAfter);
        }
        ham4q::ReleaseCandidateTable(engine);
    }
}

TEST_F(CensusTest, FullTableCountsInsteadOfAdding) {
    ham4q::AllocCandidateTable(engine);
    while (engine.candTotal < 998) AddCandidate({0, 0, 0}, 1);
    // The table now holds 998 candidates: the two seeds and 996 more blacks at indices 2 to 997.
    // This one takes index 998 and brings the table to its limit of 999.
    CensusRows({Row{{240, 0, 0}}});  // far from everything: the last free place
    ASSERT_EQ(engine.candTotal, 999u);
    EXPECT_EQ(Candidate(998), (Rgb{240, 0, 0}));

    CensusRows({Row{{0, 0, 240}}});  // as far from every black as from red
    EXPECT_EQ(engine.candTotal, 999u);
    EXPECT_EQ(engine.candCount[0], 20001) << "a full table counts the nearest candidate, lowest index";
    // Entry 999 lies just past the last candidate and must stay untouched when the table is full.
    EXPECT_EQ(engine.candCount[999], 0);
    EXPECT_EQ(engine.candRed[999], 0);
    EXPECT_EQ(engine.candBlue[999], 0);
}

TEST_F(CensusTest, CountHoldsAt65535) {
    ham4q::AllocCandidateTable(engine);
    AddCandidate({128, 64, 192}, 65534);
    // The first row brings the count from 65534 to 65535, and the other two must leave it there. A
    // 16-bit count that wrapped would end at 1.
    CensusRows(std::vector<Row>(3, Row{{128, 64, 192}}));
    EXPECT_EQ(engine.candCount[2], 65535) << "expected 65535, got " << engine.candCount[2];
    EXPECT_EQ(engine.candTotal, 3u);
}

}  // namespace
}  // namespace ham4q_test
