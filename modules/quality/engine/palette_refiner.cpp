#include "modules/quality/engine/palette_refiner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>

#include "modules/quality/engine/palette_scorer.h"
#include "modules/quality/engine/row_coder.h"
#include "modules/threads/job_crew.h"
#include "modules/threads/row_wavefront.h"

namespace ham4q::hamx {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// Each entry in place of the best candidate, taken in the order a single
// pass over them would: the first score below the best so far wins.
bool TryCandidates(Palette& palette, const std::vector<Levels>& candidates, std::int64_t& best, PaletteScorer& scorer) {
    bool improved = false;
    for (std::size_t e = 0; e < palette.entries.size(); ++e) {
        std::vector<PaletteScorer::Change> changes;
        for (const Levels& candidate : candidates) changes.push_back({e, candidate});
        const auto scores = scorer.Scores(palette, changes);
        for (std::size_t i = 0; i < scores.size(); ++i)
            if (scores[i] < best) {
                best = scores[i];
                palette.entries[e] = candidates[i];
                improved = true;
            }
    }
    return improved;
}

// One level up or down of one component of one entry.
struct Move {
    std::size_t entry, component;
    int step;
};

// The entry with the move made once more, or nothing at the grid's edge.
std::optional<Levels> Moved(const Levels& levels, const Move& move, int maxLevel) {
    const int level = levels[move.component] + move.step;
    if (level < 0 || level > maxLevel) return std::nullopt;
    Levels moved = levels;
    moved[move.component] = static_cast<std::uint8_t>(level);
    return moved;
}

// Keeps walking in the move's direction while each step helps; the next
// steps are scored side by side.
bool Walk(Palette& palette, const Move& move, int maxLevel, std::int64_t& best, PaletteScorer& scorer) {
    bool improved = false;
    for (;;) {
        std::vector<PaletteScorer::Change> steps;
        Levels at = palette.entries[move.entry];
        while (steps.size() < scorer.Width()) {
            const auto moved = Moved(at, move, maxLevel);
            if (!moved) break;
            steps.push_back({move.entry, at = *moved});
        }
        if (steps.empty()) return improved;
        // Step k holds all k steps: the palette it would be tried on once
        // the steps before it are kept.
        const auto scores = scorer.Scores(palette, steps);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (scores[k] >= best) return improved;
            best = scores[k];
            palette.entries[move.entry] = steps[k].levels;
            improved = true;
        }
    }
}

// Coordinate descent over every move in order; the moves after the next
// are scored as if it is refused, and scored again once one is kept.
bool Descend(Palette& palette, std::int64_t& best, PaletteScorer& scorer) {
    const int maxLevel = palette.grid.format.MaxLevel();
    std::vector<Move> moves;
    for (std::size_t e = 0; e < palette.entries.size(); ++e)
        for (std::size_t c = 0; c < 3; ++c)
            for (const int step : {-1, 1}) moves.push_back({e, c, step});
    bool improved = false;
    for (std::size_t next = 0; next < moves.size();) {
        std::vector<std::size_t> tried;
        std::vector<PaletteScorer::Change> changes;
        for (std::size_t m = next; m < moves.size() && changes.size() < scorer.Width(); ++m)
            if (const auto moved = Moved(palette.entries[moves[m].entry], moves[m], maxLevel)) {
                tried.push_back(m);
                changes.push_back({moves[m].entry, *moved});
            }
        if (changes.empty()) break;
        const auto scores = scorer.Scores(palette, changes);
        next = tried.back() + 1;
        for (std::size_t i = 0; i < scores.size(); ++i)
            if (scores[i] < best) {
                best = scores[i];
                palette.entries[changes[i].entry] = changes[i].levels;
                improved = true;
                Walk(palette, moves[tried[i]], maxLevel, best, scorer);
                next = tried[i] + 1;
                break;
            }
    }
    return improved;
}

}  // namespace

std::int64_t GreedyError(const Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows) {
    const CoderPalette coder(palette);
    std::vector<std::uint8_t> codes;
    std::int64_t total = 0;
    for (const auto& row : rows) {
        codes.resize(row.size() / 3);
        total += CodeRowGreedy(coder, row, codes);
    }
    return total;
}

void RefinePalette(Palette& palette, const Rows& rows, const std::vector<Levels>& candidates, int threads,
                   WorkerGroup& workers) {
    constexpr int kRounds = 4;
    PaletteScorer scorer(palette.grid, rows, threads, workers);
    std::int64_t best = GreedyError(palette, rows);
    for (int round = 0; round < kRounds && best > 0; ++round) {
        const bool replaced = TryCandidates(palette, candidates, best, scorer);
        const bool moved = Descend(palette, best, scorer);
        if (!replaced && !moved) break;
    }
}

}  // namespace ham4q::hamx
