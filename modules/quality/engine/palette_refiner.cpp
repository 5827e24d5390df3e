#include "modules/quality/engine/palette_refiner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <atomic>
#include <optional>

#include "modules/threads/job_crew.h"
#include "modules/quality/engine/row_coder.h"
#include "modules/threads/row_wavefront.h"

namespace ham4q::hamx {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// The error over all sample rows.
std::int64_t Score(const Palette& palette, const Rows& rows) {
    const CoderPalette coder(palette);
    std::vector<std::uint8_t> codes;
    std::int64_t total = 0;
    for (const auto& row : rows) {
        codes.resize(row.size() / 3);
        total += CodeRowGreedy(coder, row, codes);
    }
    return total;
}

// Scores palettes side by side: each is the palette given with one entry
// changed, and each is scored whole on one thread. The greedy codes of a
// pixel take the least-error base colour (the lowest entry of equal
// error) unless a modify code does better, so with one entry changed only
// that entry's error is new: the best and second-best entries of the
// palette given serve all its changes (and are kept for the next palette,
// which differs from it by the change kept, if any), and the error of the
// nearest level of each component, which no palette changes, is found
// once for the whole refinement. The scores are those of CodeRowGreedy.
// A search with one thread costs about a fifth of scoring every palette
// whole (HAM8's 64 entries) and never more.
class Scorer {
  public:
    Scorer(const LevelGrid& grid, const Rows& rows, int threads, WorkerGroup& workers)
        : grid_(grid),
          threads_(static_cast<std::size_t>(std::max(threads, 1))),
          crew_(workers, threads_ - 1, SpinFor(static_cast<int>(threads_))) {
        for (const auto& row : rows) {
            rowStarts_.push_back(pixels_.size());
            for (std::size_t i = 0; i + 2 < row.size(); i += 3) {
                Pixel pixel{};
                for (std::size_t c = 0; c < 3; ++c) {
                    pixel.target[c] = row[i + c];
                    pixel.nearest[c] = static_cast<std::uint8_t>(grid.Nearest(static_cast<int>(c), row[i + c]));
                    pixel.nearestError[c] = Error(pixel, c, pixel.nearest[c]);
                }
                pixels_.push_back(pixel);
            }
        }
        rowStarts_.push_back(pixels_.size());
    }

    struct Change {
        std::size_t entry;
        Levels levels;
    };
    std::vector<std::int64_t> Scores(const Palette& palette, const std::vector<Change>& changes) {
        std::vector<std::int64_t> scores(changes.size());
        if (changes.empty()) return scores;
        FindBestEntries(palette);
        std::atomic<std::size_t> next = 0;
        crew_.Run([&](std::size_t) {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < changes.size();)
                scores[i] = Score(palette, changes[i]);
        });
        return scores;
    }
    // How many palettes to score at once when most are wasted if an
    // earlier one is kept: one per thread.
    std::size_t Width() const { return threads_; }

  private:
    struct Pixel {
        std::array<std::uint8_t, 3> target, nearest;
        std::array<std::int32_t, 3> nearestError;
    };
    struct Entry {
        std::int32_t error;
        std::uint32_t index;
    };
    struct BestEntries {
        Entry first, second;
    };

    std::int32_t Error(const Pixel& pixel, std::size_t c, int level) const {
        const int d = pixel.target[c] - grid_.Value(static_cast<int>(c), level);
        return d * d;
    }
    std::int32_t Error(const Pixel& pixel, const Levels& levels) const {
        return Error(pixel, 0, levels[0]) + Error(pixel, 1, levels[1]) + Error(pixel, 2, levels[2]);
    }

    // Entries in the order the greedy codes prefer them: less error, and
    // the lower entry among equals.
    static bool Before(const Entry& a, const Entry& b) {
        return a.error != b.error ? a.error < b.error : a.index < b.index;
    }
    static void Offer(BestEntries& best, const Entry& entry) {
        if (Before(entry, best.first)) {
            best.second = best.first;
            best.first = entry;
        } else if (Before(entry, best.second)) {
            best.second = entry;
        }
    }
    BestEntries Search(const Pixel& pixel, const Palette& palette) const {
        BestEntries best{{INT32_MAX, UINT32_MAX}, {INT32_MAX, UINT32_MAX}};
        for (std::size_t k = 0; k < palette.entries.size(); ++k)
            Offer(best, {Error(pixel, palette.entries[k]), static_cast<std::uint32_t>(k)});
        return best;
    }

    // For every pixel the two least-error entries of the palette given.
    // The palettes come one after the other with an entry or two changed
    // (a kept change), or none (all refused): a pixel whose two best
    // entries are unchanged keeps them, and only the changed entries' new
    // errors are offered to them; a pixel that loses one of its two is
    // searched again. Shared out over the workers by rows.
    void FindBestEntries(const Palette& palette) {
        std::vector<std::uint32_t> changed;
        const bool whole = known_.size() != palette.entries.size();
        for (std::size_t k = 0; k < palette.entries.size() && !whole; ++k)
            if (palette.entries[k] != known_[k]) changed.push_back(static_cast<std::uint32_t>(k));
        if (!whole && changed.empty()) return;
        known_ = palette.entries;
        best_.resize(pixels_.size());
        const std::size_t rows = rowStarts_.size() - 1;
        std::atomic<std::size_t> nextRow = 0;
        crew_.Run([&](std::size_t) {
            for (std::size_t r; (r = nextRow.fetch_add(1, std::memory_order_relaxed)) < rows;)
                for (std::size_t p = rowStarts_[r]; p < rowStarts_[r + 1]; ++p) {
                    BestEntries& best = best_[p];
                    const auto lost = [&](std::uint32_t k) {
                        return k == best.first.index || k == best.second.index;
                    };
                    if (whole || std::any_of(changed.begin(), changed.end(), lost)) {
                        best = Search(pixels_[p], palette);
                        continue;
                    }
                    for (const std::uint32_t k : changed) Offer(best, {Error(pixels_[p], palette.entries[k]), k});
                }
        });
    }

    // The palette with the change made, scored as CodeRowGreedy scores it.
    std::int64_t Score(const Palette& palette, const Change& change) const {
        const auto changed = static_cast<std::uint32_t>(change.entry);
        std::int64_t total = 0;
        for (std::size_t r = 0; r + 1 < rowStarts_.size(); ++r) {
            Levels held{0, 0, 0};
            for (std::size_t p = rowStarts_[r]; p < rowStarts_[r + 1]; ++p) {
                const Pixel& pixel = pixels_[p];
                const Entry other = best_[p].first.index != changed ? best_[p].first : best_[p].second;
                const std::int32_t own = Error(pixel, change.levels);
                std::int32_t bestError = other.error;
                Levels bestLevels = palette.entries[other.index];
                if (own < other.error || (own == other.error && changed < other.index)) {
                    bestError = own;
                    bestLevels = change.levels;
                }
                if (p != rowStarts_[r]) {
                    const std::array<std::int32_t, 3> heldError = {Error(pixel, 0, held[0]), Error(pixel, 1, held[1]),
                                                                   Error(pixel, 2, held[2])};
                    const std::int32_t heldTotal = heldError[0] + heldError[1] + heldError[2];
                    Levels modified = held;
                    for (std::size_t c = 0; c < 3; ++c) {
                        const std::int32_t error = heldTotal - heldError[c] + pixel.nearestError[c];
                        if (error < bestError) {
                            bestError = error;
                            modified = held;
                            modified[c] = pixel.nearest[c];
                            bestLevels = modified;
                        }
                    }
                }
                held = bestLevels;
                total += bestError;
            }
        }
        return total;
    }

    const LevelGrid& grid_;
    std::size_t threads_;
    JobCrew crew_;  // the scores come one after the other, each shared out
    std::vector<Pixel> pixels_;            // the sample rows, one after the other
    std::vector<std::size_t> rowStarts_;   // where each row starts in pixels_, and the end
    std::vector<BestEntries> best_;        // per pixel, for the palette being changed
    std::vector<Levels> known_;            // the palette best_ holds the entries of
};

// Each entry in place of the best candidate, taken in the order a single
// pass over them would: the first score below the best so far wins.
bool TryCandidates(Palette& palette, const std::vector<Levels>& candidates, std::int64_t& best, Scorer& scorer) {
    bool improved = false;
    for (std::size_t e = 0; e < palette.entries.size(); ++e) {
        std::vector<Scorer::Change> changes;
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
bool Walk(Palette& palette, const Move& move, int maxLevel, std::int64_t& best, Scorer& scorer) {
    bool improved = false;
    for (;;) {
        std::vector<Scorer::Change> steps;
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
bool Descend(Palette& palette, std::int64_t& best, Scorer& scorer) {
    const int maxLevel = palette.grid.format.MaxLevel();
    std::vector<Move> moves;
    for (std::size_t e = 0; e < palette.entries.size(); ++e)
        for (std::size_t c = 0; c < 3; ++c)
            for (const int step : {-1, 1}) moves.push_back({e, c, step});
    bool improved = false;
    for (std::size_t next = 0; next < moves.size();) {
        std::vector<std::size_t> tried;
        std::vector<Scorer::Change> changes;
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

void RefinePalette(Palette& palette, const Rows& rows, const std::vector<Levels>& candidates, int threads,
                   WorkerGroup& workers) {
    constexpr int kRounds = 4;
    Scorer scorer(palette.grid, rows, threads, workers);
    std::int64_t best = Score(palette, rows);
    for (int round = 0; round < kRounds && best > 0; ++round) {
        const bool replaced = TryCandidates(palette, candidates, best, scorer);
        const bool moved = Descend(palette, best, scorer);
        if (!replaced && !moved) break;
    }
}

}  // namespace ham4q::hamx
