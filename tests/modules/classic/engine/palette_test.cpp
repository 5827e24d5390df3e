// The base palette and the nearest-colour table.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/classic/engine/engine_fixture.h"
#include "modules/classic/engine/nearest_table.h"
#include "modules/classic/engine/palette.h"

namespace ham4q_test {
namespace {

using PaletteTest = EngineTest;
using NearestTableTest = EngineTest;

Rgb Slot(int k) { return {engine.paletteRed[k], engine.paletteGreen[k], engine.paletteBlue[k]}; }

// Changes the palette only. A test that reads the nearest table must call BuildNearestTable after
// its last SetSlot.
void SetSlot(int k, const Rgb& c) {
    engine.paletteRed[k] = static_cast<std::uint16_t>(c.red);
    engine.paletteGreen[k] = static_cast<std::uint16_t>(c.green);
    engine.paletteBlue[k] = static_cast<std::uint16_t>(c.blue);
}

TEST_F(PaletteTest, FewCandidatesFillSlotsOverTheGreyRamp) {
    ham4q::AllocCandidateTable(engine);
    AddCandidate({48, 96, 144}, 1);
    // A palette left by an earlier export must not show through.
    SetSlot(7, {208, 0, 0});

    ham4q::BuildBasePalette(engine);

    // The three candidates fill slots 0 to 2 in order of their counts 20000, 15000 and 1. Each
    // later slot k holds the grey 16 * k, so slot 7 must be 112 again and slot 15 is 240.
    std::vector<Rgb> expected = {{0, 0, 0}, {240, 240, 240}, {48, 96, 144}};
    for (int k = 3; k < 16; ++k) expected.push_back({16 * k, 16 * k, 16 * k});
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Slot(k), expected[k]) << "slot " << k;
    ExpectTableReleased();

    // Finish releases the table again: nothing is freed twice.
    const int freed = win16::testing::GetCounters().globalFree;
    // BuildBasePalette has already released the table, so a second release must leave the count of
    // frees unchanged.
    ham4q::ReleaseCandidateTable(engine);
    EXPECT_EQ(win16::testing::GetCounters().globalFree, freed);
}

TEST_F(PaletteTest, SeventeenCandidatesDropTheLeastPopularHighestIndex) {
    ham4q::AllocCandidateTable(engine);
    // Candidates 2 to 16 with counts 100 + i, except 5 and 9 share the
    // smallest count: 9, the higher index, is left out.
    for (int i = 2; i <= 16; ++i) AddCandidate({16 * (i - 1), 0, 16 * (16 - i)}, std::uint16_t(100 + i));
    // Both ties sit at the bottom of the order. Index 5 comes before 9 and gets the last of the 16
    // places, and 9 would be the seventeenth.
    engine.candCount[5] = 3;
    engine.candCount[9] = 3;
    ASSERT_EQ(engine.candTotal, 17u);

    ham4q::BuildBasePalette(engine);

    // The seeds lead with 20000 and 15000, then the counts fall from 116 at index 16 to 102 at
    // index 2.
    const std::uint16_t expected[16] = {0, 1, 16, 15, 14, 13, 12, 11, 10, 8, 7, 6, 4, 3, 2, 5};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(engine.topIndex[k], expected[k])
            << "place " << k << ": expected " << expected[k] << ", got " << engine.topIndex[k];
    // The slots follow the popularity order.
    EXPECT_EQ(Slot(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Slot(1), (Rgb{240, 240, 240}));
    EXPECT_EQ(Slot(2), (Rgb{240, 0, 0}));
    // The last place went to candidate 5, whose colour is 16 * 4 = 64 red and 16 * 11 = 176 blue.
    EXPECT_EQ(Slot(15), (Rgb{64, 0, 176}));
    ExpectTableReleased();
}

TEST_F(PaletteTest, EqualCountsKeepIndexOrder) {
    ham4q::AllocCandidateTable(engine);
    // The seeds' own counts would put them ahead of the rest in any case, so they are levelled to
    // 7 to make all 30 candidates tie.
    engine.candCount[0] = engine.candCount[1] = 7;
    for (int i = 2; i < 30; ++i) AddCandidate({(i % 16) * 16, (i / 16) * 16, 0}, 7);

    ham4q::SelectTopCandidates(engine);

    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(engine.topIndex[k], k) << "place " << k << ": expected " << k << ", got " << engine.topIndex[k];
}

TEST_F(PaletteTest, PopularityOrderWithManyCandidates) {
    ham4q::AllocCandidateTable(engine);
    // Counts rise with the index, so every later candidate moves to the top.
    for (int i = 2; i < 40; ++i) AddCandidate({16, 16, 16}, std::uint16_t(15000 + i));
    // 60000 is above 32767, so a comparison in signed 16 bits would take it for a negative number
    // and black would lose first place.
    engine.candCount[0] = 60000;

    ham4q::SelectTopCandidates(engine);

    EXPECT_EQ(engine.topIndex[0], 0);
    // The added counts run from 15002 to 15039, all above grey's 15000. Place 1 therefore goes to
    // index 39 and place 15 to index 25, and grey drops out.
    for (int k = 1; k < 16; ++k)
        EXPECT_EQ(engine.topIndex[k], 40 - k)
            << "place " << k << ": expected " << 40 - k << ", got " << engine.topIndex[k];
}

TEST_F(NearestTableTest, IntHypotTruncates) {
    struct Case {
        std::int16_t a, b, expected;
    };
    // The root is cut, not rounded: 15 and 15 give 21.2 and so 21. For 360 and 360 the squares add
    // up to 259200, which doesn't fit in 16 bits, so the sum needs a wider type.
    const Case cases[] = {{0, 0, 0}, {3, 4, 5}, {1, 1, 1}, {15, 15, 21}, {0, 240, 240}, {360, 360, 509}};
    for (const Case& c : cases) {
        const std::int16_t got = ham4q::IntHypot(c.a, c.b);
        EXPECT_EQ(got, c.expected) << "IntHypot(" << c.a << ", " << c.b << "): expected " << c.expected << ", got "
                                   << got;
    }
}

// Euclidean choice, lower number on a tie, and the sum of absolute
// differences handed on.
TEST_F(NearestTableTest, FindNearestBase) {
    struct Case {
        const char* name;
        Rgb slot3, slot5, pixel;
        std::int16_t expected;
        std::uint16_t distance;
    };
    // The first two cases swap the colours of slots 3 and 5 to show that the slot number settles a
    // tie, not the level. In the third, slot 5 is 16 away in red and in green: about 22 as
    // Euclidean distance, but 16 + 16 = 32 is handed on.
    const Case cases[] = {
        {"halfway, the higher colour in the lower slot", {128, 0, 0}, {64, 0, 0}, {96, 0, 0}, 3, 32},
        {"halfway, the lower colour in the lower slot", {64, 0, 0}, {128, 0, 0}, {96, 0, 0}, 3, 32},
        {"Euclidean nearest, distance as a sum", {128, 0, 0}, {64, 0, 0}, {80, 16, 0}, 5, 32},
        {"exact match", {128, 0, 0}, {64, 0, 0}, {64, 0, 0}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        SetSlot(3, c.slot3);
        SetSlot(5, c.slot5);
        SetPixel(c.pixel, 0);
        const ham4q::NearestBase got = ham4q::FindNearestBase(engine, current);
        EXPECT_EQ(got.index, c.expected) << "expected slot " << c.expected << ", got " << got.index;
        EXPECT_EQ(got.distance, c.distance) << "expected distance " << c.distance << ", got " << got.distance;
    }
}

TEST_F(NearestTableTest, TableFromAThreeCandidatePalette) {
    ham4q::AllocCandidateTable(engine);
    AddCandidate({48, 96, 144}, 1);
    ham4q::BuildBasePalette(engine);
    // Has to follow BuildBasePalette, because the table is worked out from the slots' colours.
    ham4q::BuildNearestTable(engine);

    // Slot 15 repeats slot 1's grey 240: the lower number wins.
    EXPECT_EQ(engine.nearestIndex[4095], 1);
    EXPECT_EQ(engine.nearestError[4095], 0);
    // A key packs the three levels divided by 16, red highest. The candidate (48, 96, 144) gives
    // 3, 6 and 9, which makes key 873.
    EXPECT_EQ(engine.nearestIndex[3 * 256 + 6 * 16 + 9], 2);
    EXPECT_EQ(engine.nearestError[3 * 256 + 6 * 16 + 9], 0);
}

TEST_F(NearestTableTest, EveryKeyAgreesWithTheSearch) {
    // A palette with close and repeated colours: the table is the search,
    // key by key.
    const Rgb slots[16] = {{0, 0, 0},     {240, 240, 240}, {16, 0, 0},      {0, 16, 0},
                           {0, 0, 16},    {128, 128, 128}, {128, 128, 128}, {240, 0, 0},
                           {0, 240, 0},   {0, 0, 240},     {96, 160, 32},   {32, 96, 160},
                           {160, 32, 96}, {224, 224, 0},   {0, 224, 224},   {224, 0, 224}};
    for (int k = 0; k < 16; ++k) SetSlot(k, slots[k]);
    ham4q::BuildNearestTable(engine);
    for (int key = 0; key < 4096; ++key) {
        // Undoes the packing: key 0x123 becomes (16, 32, 48). Every level is a multiple of 16, the
        // lowest level that falls under its key.
        SetPixel({(key >> 8) * 16, ((key >> 4) & 15) * 16, (key & 15) * 16}, 0);
        const ham4q::NearestBase expected = ham4q::FindNearestBase(engine, current);
        // ASSERT stops at the first wrong key, so a broken table doesn't print thousands of
        // failures.
        ASSERT_EQ(engine.nearestIndex[key], expected.index) << "key " << key;
        ASSERT_EQ(engine.nearestError[key], expected.distance) << "key " << key;
    }
}

TEST_F(NearestTableTest, LookupKeys) {
    struct Case {
        Rgb colour;
        int key;
    };
    // The low four bits of each level are dropped, so (15, 15, 15) shares key 0 with black. For
    // (255, 0, 128) the key is 15 * 256 + 0 * 16 + 8 = 3848.
    const Case cases[] = {
        {{255, 0, 128}, 3848}, {{15, 15, 15}, 0}, {{16, 32, 48}, 0x123}, {{255, 255, 255}, 4095}, {{0, 255, 0}, 0x0F0}};
    // Every key's distance is its own number, so the lookup shows the key.
    for (int key = 0; key < 4096; ++key) {
        engine.nearestError[key] = static_cast<std::uint16_t>(key);
        // The remainder keeps the index within the 16 slots; key 3848 gets index 8.
        engine.nearestIndex[key] = static_cast<std::uint8_t>(key % 16);
    }
    for (const Case& c : cases) {
        SetPixel(c.colour, 0);
        const ham4q::NearestBase found = ham4q::LookupNearest(engine, current);
        EXPECT_EQ(found.distance, c.key) << "expected key " << c.key << ", got " << found.distance;
        EXPECT_EQ(found.index, c.key % 16);
    }
}

}  // namespace
}  // namespace ham4q_test
