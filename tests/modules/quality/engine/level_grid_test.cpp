// The encoder's levels as each chip set shows them, the CMAP bytes it
// writes for them, and the low bits it picks for an AGA palette.
#include "modules/quality/engine/level_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "modules/quality/engine/palette_search.h"

namespace ham4q::hamx::testing {
namespace {

using display::ChipSet;

TEST(LevelGrid, ValuesAndCmapBytesOfEachChipSet) {
    struct Case {
        const char* what;
        LevelGrid grid;
        int level, value, cmapByte;
    };
    const Case cases[] = {
        {"OCS HAM6 level 0", GridOf(HamMode::Ham6, ChipSet::Ocs), 0, 0, 0x00},
        {"OCS HAM6 level 8", GridOf(HamMode::Ham6, ChipSet::Ocs), 8, 136, 0x88},
        {"OCS HAM6 level 15", GridOf(HamMode::Ham6, ChipSet::Ocs), 15, 255, 0xFF},
        {"AGA HAM6 level 0", GridOf(HamMode::Ham6, ChipSet::Aga), 0, 0, 0x00},
        {"AGA HAM6 level 8, low bits asked for", GridOf(HamMode::Ham6, ChipSet::Aga, {15, 15, 15}), 8, 136, 0x88},
        {"AGA HAM6 level 15", GridOf(HamMode::Ham6, ChipSet::Aga), 15, 255, 0xFF},
        {"AGA HAM8 level 63, low bits 2", GridOf(HamMode::Ham8, ChipSet::Aga), 63, 254, 0xFE},
        {"HAM8 asked for OCS is AGA's", GridOf(HamMode::Ham8, ChipSet::Ocs), 1, 6, 0x06},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.grid.Value(0, c.level), c.value) << c.what;
        EXPECT_EQ(c.grid.cmapByte[0][static_cast<std::size_t>(c.level)], c.cmapByte) << c.what;
        // What the grid says a level shows is what the display shows for
        // its CMAP byte, and for a modify code from any colour on the grid.
        EXPECT_EQ(display::RegisterValue(c.grid.display, static_cast<std::uint8_t>(c.cmapByte)), c.value) << c.what;
        EXPECT_EQ(display::Modified(c.grid.display, c.grid.cmapByte[0][0], c.level), c.value) << c.what;
    }
}

TEST(LevelGrid, NearestLevelOfAValue) {
    const LevelGrid ocs = GridOf(HamMode::Ham6, ChipSet::Ocs);
    const LevelGrid aga = GridOf(HamMode::Ham8, ChipSet::Aga, {0, 0, 0});
    const struct {
        const LevelGrid* grid;
        int value, level;
    } cases[] = {
        {&ocs, 8, 0},
        {&ocs, 9, 1},
        {&ocs, 136, 8},
        {&ocs, 255, 15},  // levels 17 apart
        {&aga, 0, 0},
        {&aga, 1, 0},
        {&aga, 3, 1},
        {&aga, 255, 63},  // HAM8, low bits 0: 0, 4, ... 252
        // Halfway between two levels goes to the lower one.
        {&aga, 2, 0},
        {&aga, 6, 1},
        {&aga, 250, 62},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.grid->Nearest(0, c.value), c.level)
            << "value " << c.value << " on " << (c.grid == &ocs ? "OCS HAM6" : "AGA HAM8");
}

TEST(LevelGrid, AgaLowBitsFollowThePicture) {
    auto counts = [](std::initializer_list<int> values) {
        ChannelCounts channels{};
        for (auto& gun : channels)
            for (const int v : values) gun[static_cast<std::size_t>(v)] += 100;
        return channels;
    };
    const struct {
        const char* what;
        HamMode mode;
        ChannelCounts counts;
        int low;
    } cases[] = {
        // HAM6 stores the nibble twice on both chip sets: no low bits to choose.
        {"HAM6, black and its neighbours", HamMode::Ham6, counts({0, 16, 32}), 0},
        {"HAM6, white", HamMode::Ham6, counts({255, 239}), 0},
        {"HAM6, the middle of steps", HamMode::Ham6, counts({8, 40, 200}), 0},
        {"HAM8, the middle of steps", HamMode::Ham8, counts({2, 6, 202}), 2},
        {"HAM8, nothing seen", HamMode::Ham8, ChannelCounts{}, 2},
        {"HAM8, white", HamMode::Ham8, counts({255, 251}), 3},
        {"HAM8, black", HamMode::Ham8, counts({0, 4}), 0},
    };
    for (const auto& c : cases) {
        const GunLowBits low = ChooseLowBits(c.mode, c.counts);
        EXPECT_EQ(low, (GunLowBits{static_cast<std::uint8_t>(c.low), static_cast<std::uint8_t>(c.low),
                                   static_cast<std::uint8_t>(c.low)}))
            << c.what << ": got " << int{low[0]};
    }
}

// Each HAM8 gun gets the low bits that suit its own values, and its CMAP bytes
// and levels carry them: a grid made with one gun's low bits for all
// would round the other guns' values badly.
TEST(LevelGrid, AgaLowBitsAreEachGunsOwn) {
    const struct {
        const char* what;
        HamMode mode;
        std::array<std::initializer_list<int>, 3> values;
        GunLowBits low;
    } cases[] = {
        {"HAM8 1, 3, 0", HamMode::Ham8, {{{1, 5, 9, 129}, {3, 7, 11, 255}, {0, 4, 8, 64}}}, {1, 3, 0}},
        {"HAM8 3, 0, 2", HamMode::Ham8, {{{3, 7, 251}, {0, 4, 8, 252}, {2, 6, 10, 130}}}, {3, 0, 2}},
    };
    for (const auto& c : cases) {
        ChannelCounts counts{};
        for (std::size_t gun = 0; gun < 3; ++gun)
            for (const int v : c.values[gun]) counts[gun][static_cast<std::size_t>(v)] += 100;
        const GunLowBits low = ChooseLowBits(c.mode, counts);
        for (std::size_t gun = 0; gun < 3; ++gun) {
            EXPECT_EQ(low[gun], c.low[gun])
                << c.what << ", gun " << gun << ": expected " << int{c.low[gun]} << ", got " << int{low[gun]};
            const LevelGrid grid = GridOf(c.mode, ChipSet::Aga, low);
            const int mask = (1 << (8 - grid.format.levelBits)) - 1;
            for (int level = 0; level <= grid.format.MaxLevel(); ++level) {
                const int byte = grid.cmapByte[gun][static_cast<std::size_t>(level)];
                ASSERT_EQ(byte & mask, c.low[gun]) << c.what << ", gun " << gun << " level " << level;
                ASSERT_EQ(grid.Value(static_cast<int>(gun), level), byte) << c.what << ", gun " << gun;
            }
            // Every value of the picture lies on its gun's grid.
            for (const int v : c.values[gun])
                EXPECT_EQ(grid.Value(static_cast<int>(gun), grid.Nearest(static_cast<int>(gun), v)), v)
                    << c.what << ", gun " << gun << " value " << v;
        }
    }
}

// A HAM8 picture whose guns want different low bits: the palette's CMAP
// bytes carry each gun's own.
TEST(LevelGrid, PaletteOfAPictureWritesEachGunsLowBits) {
    Histogram histogram(HamMode::Ham8, ChipSet::Aga);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 256; ++x) {
        row.push_back(static_cast<std::uint8_t>(4 * (x % 64) + 3));
        row.push_back(static_cast<std::uint8_t>(4 * ((x / 4) % 64) + 1));
        row.push_back(static_cast<std::uint8_t>(4 * ((x * 7) % 64)));
    }
    for (int y = 0; y < 4; ++y) histogram.AddRow(row);
    const Palette palette = BuildPalette(histogram);
    const auto map = palette.ColourMap();
    const int low[3] = {3, 1, 0};
    for (std::size_t i = 0; i < map.size(); ++i)
        ASSERT_EQ(map[i] & 3, low[i % 3]) << "CMAP byte " << i << " (" << int{map[i]} << ")";
}

}  // namespace
}  // namespace ham4q::hamx::testing
