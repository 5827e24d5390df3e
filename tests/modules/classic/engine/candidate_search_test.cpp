// The cached nearest-candidate search against the plain scan: the same
// index and distance on random tables, on tables grown by appending, on
// full tables, and over whole census runs.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/picture.h"
#include "modules/classic/engine/census.h"
#include "modules/classic/engine/engine_fixture.h"

namespace ham4q_test {
namespace {

using ham4q::CandidateSearch;

using CandidateSearchTest = EngineTest;

// Levels are multiples of 16 from 0 to 240, which makes 16 * 16 * 16 = 4096 possible colours.
int RandomLevel(std::mt19937& rng) { return 16 * static_cast<int>(rng() % 16); }

// Colours from a small set, so that equal distances and duplicates are common.
Rgb ClusteredColour(std::mt19937& rng) {
    // Five levels give only 125 colours, so a clustered table of 999 must hold many duplicates.
    static const int levels[] = {0, 64, 128, 192, 240};
    return {levels[rng() % 5], levels[rng() % 5], levels[rng() % 5]};
}

Rgb RandomColour(std::mt19937& rng, bool clustered) {
    if (clustered) return ClusteredColour(rng);
    return {RandomLevel(rng), RandomLevel(rng), RandomLevel(rng)};
}

// Writes straight into the shared engine and does not reset the search cache, so the cached search
// has to cope with the growth by itself. There is no bounds check: callers stop at 999.
void Append(const Rgb& c) {
    const std::uint32_t i = engine.candTotal++;
    engine.candRed[i] = static_cast<std::uint8_t>(c.red);
    engine.candGreen[i] = static_cast<std::uint8_t>(c.green);
    engine.candBlue[i] = static_cast<std::uint8_t>(c.blue);
    engine.candCount[i] = 1;
}

// The plain scan is the reference. Both searches see the same table, but the cached one may also
// carry what it kept from earlier queries. Comparing the index as well as the distance makes both
// settle ties the same way.
void ExpectSameAnswer(const Rgb& q, const std::string& where) {
    const ham4q::CandidateMatch plain = ham4q::SearchCandidatesScalar(engine, q.red, q.green, q.blue);
    const ham4q::CandidateMatch cached = ham4q::SearchCandidatesCached(engine, q.red, q.green, q.blue);
    ASSERT_EQ(cached.index, plain.index) << where << ": expected index " << plain.index << ", got " << cached.index;
    ASSERT_EQ(cached.distance, plain.distance)
        << where << ": expected distance " << plain.distance << ", got " << cached.distance;
}

TEST_F(CandidateSearchTest, RandomTables) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 120; ++trial) {
        ham4q::AllocCandidateTable(engine);
        const bool clustered = trial % 2 == 1;
        // Every tenth trial fills the table to 999; the others end anywhere from 2 to 999. A new
        // table already holds two candidates, so 2 means nothing is appended.
        const auto total = static_cast<std::uint32_t>(trial % 10 == 0 ? 999 : 2 + rng() % 998);
        while (engine.candTotal < total) Append(RandomColour(rng, clustered));
        // In clustered trials every third query comes from the full grid, so colours off the
        // cluster are asked for too.
        for (int query = 0; query < 300; ++query)
            ExpectSameAnswer(RandomColour(rng, clustered && query % 3 != 0),
                             "trial " + std::to_string(trial) + ", candTotal " + std::to_string(total));
        ham4q::ReleaseCandidateTable(engine);
    }
}

TEST_F(CandidateSearchTest, EveryColourOnFullTables) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 3; ++trial) {
        ham4q::AllocCandidateTable(engine);
        while (engine.candTotal < 999) Append(RandomColour(rng, trial == 1));
        // The key holds one level per four bits, so the loop asks for each grid colour once: key
        // 419 (0x1A3) becomes (16, 160, 48).
        for (int key = 0; key < 4096; ++key)
            ExpectSameAnswer({(key >> 8) * 16, ((key >> 4) & 15) * 16, (key & 15) * 16},
                             "trial " + std::to_string(trial) + ", key " + std::to_string(key));
        ham4q::ReleaseCandidateTable(engine);
    }
}

// An answer found on a small table can be beaten by a later candidate. Clustered trials draw from
// 125 colours, so the same query often returns after the table has grown.
TEST_F(CandidateSearchTest, TablesGrownByAppending) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 20; ++trial) {
        ham4q::AllocCandidateTable(engine);
        const bool clustered = trial % 2 == 0;
        while (engine.candTotal < 999) {
            // Queries between appends, sometimes several appends in a row.
            const int appends = 1 + static_cast<int>(rng() % 4);
            // The second condition stops a burst at the limit: at 997 with four appends drawn,
            // only two are made.
            for (int a = 0; a < appends && engine.candTotal < 999; ++a) Append(RandomColour(rng, clustered));
            for (int query = 0; query < 3; ++query)
                ExpectSameAnswer(RandomColour(rng, clustered),
                                 "trial " + std::to_string(trial) + ", candTotal " + std::to_string(engine.candTotal));
        }
        ham4q::ReleaseCandidateTable(engine);
    }
}

TEST_F(CandidateSearchTest, ResetAfterChangesInPlace) {
    std::mt19937 rng(5);
    ham4q::AllocCandidateTable(engine);
    while (engine.candTotal < 400) Append(RandomColour(rng, false));
    // These queries give the cache answers for the old colours, which the changes below make
    // stale.
    for (int query = 0; query < 200; ++query) ExpectSameAnswer(RandomColour(rng, false), "before");
    // Starts at 2 to leave the two candidates of a new table as they are.
    for (std::uint32_t i = 2; i < engine.candTotal; ++i) {
        const Rgb c = RandomColour(rng, true);
        engine.candRed[i] = static_cast<std::uint8_t>(c.red);
        engine.candGreen[i] = static_cast<std::uint8_t>(c.green);
        engine.candBlue[i] = static_cast<std::uint8_t>(c.blue);
    }
    engine.candTotal = 150;
    // Overwritten entries and a smaller total are not growth by appending, so the cache must be
    // dropped before the next query.
    ham4q::ResetCandidateCache(engine);
    for (int query = 0; query < 500; ++query) ExpectSameAnswer(RandomColour(rng, query % 2 == 0), "after");
}

// Holds copies, so two runs can be compared after their tables have been released.
struct CensusOutcome {
    std::vector<Rgb> candidates;
    std::vector<std::uint16_t> counts;
    Rgb held;
};

CensusOutcome RunCensus(CandidateSearch search, const std::vector<Row>& rows) {
    // A fresh engine keeps one run from influencing the next. The search is chosen after this
    // line, since the assignment would overwrite it. CensusRows, Held and Candidate take no engine
    // argument, so the run has to use the shared one.
    engine = ham4q::ColourEngine{};
    engine.candidateSearch = search;
    ham4q::AllocCandidateTable(engine);
    CensusRows(rows);
    CensusOutcome outcome{{}, {}, Held()};
    for (std::uint32_t i = 0; i < engine.candTotal; ++i) {
        outcome.candidates.push_back(Candidate(i));
        outcome.counts.push_back(engine.candCount[i]);
    }
    ham4q::ReleaseCandidateTable(engine);
    return outcome;
}

// Turns the picture's packed bytes into the rows of Rgb that CensusRows takes.
std::vector<Row> RowsOf(const ham4q::pictures::Picture& picture) {
    std::vector<Row> rows(picture.height, Row(picture.width));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            rows[y][x] = {p[0], p[1], p[2]};
        }
    return rows;
}

TEST_F(CandidateSearchTest, WholeCensusRunsAgree) {
    // Noise: many candidates; smooth: few candidates, many reachable pixels.
    const std::vector<std::pair<const char*, std::vector<Row>>> pictures = {
        {"noise 160 x 100", RowsOf(ham4q::pictures::Noise(160, 100, 1234))},
        {"noise 320 x 200", RowsOf(ham4q::pictures::Noise(320, 200, 1235))},
        {"smooth 320 x 200", RowsOf(ham4q::pictures::Smooth(320, 200, 1236))},
    };
    for (const auto& [name, rows] : pictures) {
        SCOPED_TRACE(name);
        const CensusOutcome plain = RunCensus(CandidateSearch::scalar, rows);
        const CensusOutcome cached = RunCensus(CandidateSearch::cached, rows);
        // More than the two starting candidates shows that the census really added some, so the
        // comparisons below are not between untouched tables.
        EXPECT_GT(plain.candidates.size(), 2u);
        EXPECT_EQ(cached.candidates, plain.candidates);
        // Equal counts show that both searches credited the same candidates throughout, which
        // equal colours alone would not.
        EXPECT_EQ(cached.counts, plain.counts);
        EXPECT_EQ(cached.held, plain.held);
    }
}

}  // namespace
}  // namespace ham4q_test
