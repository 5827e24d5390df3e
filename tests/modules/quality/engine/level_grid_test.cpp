// The encoder's levels as each chip set shows them, the CMAP bytes it
// writes for them, and the low bits it picks for an AGA palette.
#include "modules/quality/engine/level_grid.h"

#include <gtest/gtest.h>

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
        {"AGA HAM6 level 0, low bits 8", GridOf(HamMode::Ham6, ChipSet::Aga), 0, 8, 0x08},
        {"AGA HAM6 level 15, low bits 15", GridOf(HamMode::Ham6, ChipSet::Aga, {15, 15, 15}), 15, 255, 0xFF},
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
    const LevelGrid aga = GridOf(HamMode::Ham6, ChipSet::Aga);
    const struct {
        const LevelGrid* grid;
        int value, level;
    } cases[] = {
        {&ocs, 8, 0}, {&ocs, 9, 1},  {&ocs, 136, 8}, {&ocs, 255, 15},  // levels 17 apart
        {&aga, 0, 0}, {&aga, 15, 0}, {&aga, 17, 1},  {&aga, 255, 15},  // 8, 24, ... 248
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.grid->Nearest(0, c.value), c.level)
            << "value " << c.value << " on " << (c.grid == &ocs ? "OCS" : "AGA");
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
        {"HAM6, black and its neighbours", HamMode::Ham6, counts({0, 16, 32}), 0},
        {"HAM6, white", HamMode::Ham6, counts({255, 239}), 15},
        {"HAM6, the middle of steps", HamMode::Ham6, counts({8, 40, 200}), 8},
        {"HAM6, nothing seen", HamMode::Ham6, ChannelCounts{}, 8},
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

}  // namespace
}  // namespace ham4q::hamx::testing
