// Palette refinement scores its palettes from each sample pixel's two best
// entries, kept from one palette to the next and brought up to date for
// the entries a kept change moved. Whatever the threads, it must choose
// what the plain refinement chooses: every palette scored whole by the
// greedy coder, the candidates for each entry in turn, then the descent.
#include "modules/quality/engine/palette_refiner.h"

#include <gtest/gtest.h>

#include <random>

#include "modules/quality/engine/row_coder.h"

namespace ham4q::hamx::testing {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

std::int64_t GreedyScore(const Palette& palette, const Rows& rows) {
    const CoderPalette coder(palette);
    std::int64_t total = 0;
    for (const auto& row : rows) {
        std::vector<std::uint8_t> codes(row.size() / 3);
        total += CodeRowGreedy(coder, row, codes);
    }
    return total;
}

// The refinement one palette at a time, nothing kept between scores.
void PlainRefinement(Palette& palette, const Rows& rows, const std::vector<Levels>& candidates) {
    const int maxLevel = palette.grid.format.MaxLevel();
    std::int64_t best = GreedyScore(palette, rows);
    for (int round = 0; round < 4 && best > 0; ++round) {
        bool improved = false;
        for (auto& entry : palette.entries) {
            Levels chosen = entry;
            for (const Levels& candidate : candidates) {
                entry = candidate;
                if (const std::int64_t score = GreedyScore(palette, rows); score < best) {
                    best = score;
                    chosen = candidate;
                    improved = true;
                }
            }
            entry = chosen;
        }
        for (auto& entry : palette.entries)
            for (std::size_t c = 0; c < 3; ++c)
                for (const int step : {-1, 1})
                    while (entry[c] + step >= 0 && entry[c] + step <= maxLevel) {
                        entry[c] = static_cast<std::uint8_t>(entry[c] + step);
                        if (const std::int64_t score = GreedyScore(palette, rows); score < best) {
                            best = score;
                            improved = true;
                            continue;
                        }
                        entry[c] = static_cast<std::uint8_t>(entry[c] - step);
                        break;
                    }
        if (!improved) break;
    }
}

// Rows of a few smooth ramps with noise: many pixels share their best
// entries, and ties between entries are common.
Rows SampleRows(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Rows rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 40);
            rows[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>(x * 255 / width));
            rows[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>((y * 40 + noise) & 255));
            rows[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>(x < width / 3 ? 200 : noise * 6));
        }
    return rows;
}

TEST(PaletteRefiner, ChoosesWhatThePlainRefinementChooses) {
    struct Case {
        const char* what;
        HamMode mode;
        int candidates;  // 0: none, as HAM8 takes
    };
    const Case cases[] = {
        {"HAM6 with candidates", HamMode::Ham6, 24},
        {"HAM6, descent only", HamMode::Ham6, 0},
        {"HAM8, descent only", HamMode::Ham8, 0},
    };
    const Rows rows = SampleRows(40, 6, 3);
    for (const Case& c : cases) {
        Histogram histogram(c.mode, display::ChipSet::Ocs);
        for (const auto& row : rows) histogram.AddRow(row);
        const Palette start = BuildPalette(histogram);
        const auto candidates = c.candidates > 0 ? CandidateColours(histogram, c.candidates) : std::vector<Levels>{};
        Palette plain = start;
        PlainRefinement(plain, rows, candidates);
        ASSERT_NE(plain.entries, start.entries) << c.what << ": the sample must give the refinement work";
        for (const int threads : {1, 2, 3, 8}) {
            WorkerGroup workers;
            Palette refined = start;
            RefinePalette(refined, rows, candidates, threads, workers);
            EXPECT_EQ(refined.entries, plain.entries) << c.what << ", " << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
