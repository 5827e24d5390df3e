// The row coders against the display model: the cost a coder returns is
// the squared error of what its codes show, and a row the palette and
// modify codes can show exactly comes out exactly.  Rows that need modify
// codes of every gun catch a coder whose codes set another gun than the
// one it meant.
#include "modules/quality/engine/row_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "format/display/ham_display.h"

namespace ham4q::hamx::testing {
namespace {

using display::ChipSet;

struct Target {
    const char* what;
    HamMode mode;
    ChipSet chips;
};
constexpr Target kTargets[] = {{"HAM6 OCS", HamMode::Ham6, ChipSet::Ocs},
                               {"HAM6 AGA", HamMode::Ham6, ChipSet::Aga},
                               {"HAM8 AGA", HamMode::Ham8, ChipSet::Aga}};

// A palette of scattered grid colours, with HAM8 low bits that differ per gun.
Palette ScatteredPalette(const Target& target, std::mt19937& random) {
    const GunLowBits low = GunLowBits{1, 3, 0};
    Palette palette{GridOf(target.mode, target.chips, low), {}};
    const int levels = palette.grid.format.MaxLevel() + 1;
    for (int k = 0; k < palette.grid.format.baseColours; ++k)
        palette.entries.push_back({static_cast<std::uint8_t>(random() % levels),
                                   static_cast<std::uint8_t>(random() % levels),
                                   static_cast<std::uint8_t>(random() % levels)});
    return palette;
}

// The codes as the display shows them, three bytes a pixel.
std::vector<std::uint8_t> Shown(const Palette& palette, std::span<const std::uint8_t> codes) {
    const auto registers = display::Registers(palette.grid.display, palette.ColourMap());
    std::vector<std::uint8_t> out(3 * codes.size());
    display::DecodeRow(palette.grid.display, codes, registers, out);
    return out;
}

std::int64_t SquaredError(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) total += (a[i] - b[i]) * (a[i] - b[i]);
    return total;
}

// A row that starts on a base colour and then changes one gun a pixel, to
// a level of the grid: modify codes of each gun show it exactly, base
// colours alone cannot.
std::vector<std::uint8_t> WalkingRow(const Palette& palette, int width, std::mt19937& random) {
    const LevelGrid& grid = palette.grid;
    Levels held = palette.entries[random() % palette.entries.size()];
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x) {
        if (x > 0) {
            const auto c = static_cast<std::size_t>(x % 3 == 0 ? random() % 3 : static_cast<unsigned>(x % 3));
            held[c] = static_cast<std::uint8_t>(random() % static_cast<unsigned>(grid.format.MaxLevel() + 1));
        }
        for (int c = 0; c < 3; ++c)
            row.push_back(static_cast<std::uint8_t>(grid.Value(c, held[static_cast<std::size_t>(c)])));
    }
    return row;
}

// Any colours: most pixels need a modify code or an error.
std::vector<std::uint8_t> NoisyRow(int width, std::mt19937& random) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 3 * width; ++x) row.push_back(static_cast<std::uint8_t>(random() % 256));
    return row;
}

TEST(RowCoder, ReturnedCostIsTheErrorOfWhatTheCodesShow) {
    for (const Target& target : kTargets) {
        std::mt19937 random(17);
        const Palette palette = ScatteredPalette(target, random);
        const CoderPalette coder(palette);
        BeamCoder good(coder, 8, 1), best(coder, 64, 2);
        for (int row = 0; row < 40; ++row) {
            const auto pixels = row % 2 ? NoisyRow(37, random) : WalkingRow(palette, 37, random);
            const std::string what = std::string(target.what) + ", row " + std::to_string(row);
            std::vector<std::uint8_t> codes(37);
            const std::int64_t greedy = CodeRowGreedy(coder, pixels, codes);
            EXPECT_EQ(greedy, SquaredError(Shown(palette, codes), pixels)) << what << ", greedy";
            for (BeamCoder* beam : {&good, &best}) {
                const std::int64_t cost = beam->CodeRow(pixels, codes);
                EXPECT_EQ(cost, SquaredError(Shown(palette, codes), pixels))
                    << what << ", beam of " << (beam == &good ? 8 : 64);
            }
        }
    }
}

TEST(RowCoder, RowThatModifyCodesReachIsShownExactly) {
    for (const Target& target : kTargets) {
        std::mt19937 random(23);
        const Palette palette = ScatteredPalette(target, random);
        const CoderPalette coder(palette);
        BeamCoder beam(coder, 8, 1);
        for (int row = 0; row < 10; ++row) {
            const auto pixels = WalkingRow(palette, 30, random);
            const std::string what = std::string(target.what) + ", row " + std::to_string(row);
            std::vector<std::uint8_t> codes(30);
            CodeRowGreedy(coder, pixels, codes);
            EXPECT_EQ(Shown(palette, codes), pixels) << what << ", greedy";
            EXPECT_EQ(beam.CodeRow(pixels, codes), 0) << what << ", beam";
            EXPECT_EQ(Shown(palette, codes), pixels) << what << ", beam";
        }
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
