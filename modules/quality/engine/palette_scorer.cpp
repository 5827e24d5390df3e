/*
 * Scores many one-entry changes of a palette in parallel by the error greedy coding would leave.
 * SetRows turns the sample rows into pixels with their palette-independent errors worked out.
 * Scores then brings each pixel's two best entries up to date for the given palette, and only
 * after that hands the changes to the crew. Score reads this shared state without writing it, so
 * several can run at once. SetRows must come before the first call of Scores.
 */
#include "modules/quality/engine/palette_scorer.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "modules/threads/row_wavefront.h"

namespace ham4q::hamx {

// The grid is held by reference and must outlive the scorer. The floor of 1 keeps the unsigned
// threads_ - 1 from wrapping, and threads_ must stay declared before crew_, which is initialised
// from it.
PaletteScorer::PaletteScorer(const LevelGrid& grid, int threads, WorkerGroup& workers)
    : grid_(grid),
      threads_(static_cast<std::size_t>(std::max(threads, 1))),
      crew_(workers, threads_ - 1, SpinFor(static_cast<int>(threads_))) {}

PaletteScorer::PaletteScorer(const LevelGrid& grid, const Rows& rows, int threads, WorkerGroup& workers)
    : PaletteScorer(grid, threads, workers) {
    SetRows(rows);
}

void PaletteScorer::SetRows(const Rows& rows) {
    pixels_.clear();
    rowStarts_.clear();
    // An empty known_ no longer matches the palette's size, which makes the next FindBestEntries
    // search every pixel afresh; best_ still describes the old rows.
    known_.clear();
    for (const auto& row : rows) {
        rowStarts_.push_back(pixels_.size());
        for (std::size_t i = 0; i + 2 < row.size(); i += 3) {
            Pixel pixel{};
            for (std::size_t c = 0; c < 3; ++c) {
                pixel.target[c] = row[i + c];
                pixel.nearest[c] = static_cast<std::uint8_t>(grid_.Nearest(static_cast<int>(c), row[i + c]));
                pixel.nearestError[c] = Error(pixel, c, pixel.nearest[c]);
            }
            pixels_.push_back(pixel);
        }
    }
    // The end marker lets row r always span rowStarts_[r] to rowStarts_[r + 1], the last row and
    // empty rows included.
    rowStarts_.push_back(pixels_.size());
}

std::vector<std::int64_t> PaletteScorer::Scores(const Palette& palette, const std::vector<Change>& changes) {
    std::vector<std::int64_t> scores(changes.size());
    if (changes.empty()) return scores;
    FindBestEntries(palette);
    std::atomic<std::size_t> next = 0;
    crew_.Run([&](std::size_t) {
        // The counter only hands out distinct indices, so relaxed order is enough, and each score
        // has its own slot.
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < changes.size();)
            scores[i] = Score(palette, changes[i]);
    });
    return scores;
}

// Entries in the order the greedy codes prefer them: less error, and
// the lower entry among equals.
bool PaletteScorer::Before(const Entry& a, const Entry& b) {
    return a.error != b.error ? a.error < b.error : a.index < b.index;
}

void PaletteScorer::Offer(BestEntries& best, const Entry& entry) {
    if (Before(entry, best.first)) {
        best.second = best.first;
        best.first = entry;
    } else if (Before(entry, best.second)) {
        best.second = entry;
    }
}

PaletteScorer::BestEntries PaletteScorer::Search(const Pixel& pixel, const Palette& palette) const {
    // The placeholders lose to any real entry, whose error is at most 3 * 255 * 255 = 195075. The
    // palette needs two entries or more, since Score may look up the second.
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
void PaletteScorer::FindBestEntries(const Palette& palette) {
    std::vector<std::uint32_t> changed;
    // After SetRows, or for a palette of another size, there is nothing to build on and every
    // pixel is searched.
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
                const auto lost = [&](std::uint32_t k) { return k == best.first.index || k == best.second.index; };
                // When a held entry changes, its new error may be worse than that of an entry not
                // remembered here, so only a full search can tell who takes its place.
                if (whole || std::any_of(changed.begin(), changed.end(), lost)) {
                    best = Search(pixels_[p], palette);
                    continue;
                }
                // None of the changed entries is held at this point, so offering one can't list it
                // twice.
                for (const std::uint32_t k : changed) Offer(best, {Error(pixels_[p], palette.entries[k]), k});
            }
    });
}

// The palette with the change made, scored as CodeRowGreedy scores it.
std::int64_t PaletteScorer::Score(const Palette& palette, const Change& change) const {
    const auto changed = static_cast<std::uint32_t>(change.entry);
    std::int64_t total = 0;
    for (std::size_t r = 0; r + 1 < rowStarts_.size(); ++r) {
        Levels held{0, 0, 0};
        for (std::size_t p = rowStarts_[r]; p < rowStarts_[r + 1]; ++p) {
            const Pixel& pixel = pixels_[p];
            // The best entry apart from the changed one, whose stored error belongs to its old
            // levels. Keeping two is enough because a change touches a single entry.
            const Entry other = best_[p].first.index != changed ? best_[p].first : best_[p].second;
            const std::int32_t own = Error(pixel, change.levels);
            std::int32_t bestError = other.error;
            Levels bestLevels = palette.entries[other.index];
            // On equal errors the lower index wins, as in Before: with errors of 12 each, changed
            // entry 3 beats entry 7.
            if (own < other.error || (own == other.error && changed < other.index)) {
                bestError = own;
                bestLevels = change.levels;
            }
            // A row's first pixel has no left neighbour to modify, so it takes a base colour.
            if (p != rowStarts_[r]) {
                const std::array<std::int32_t, 3> heldError = {Error(pixel, 0, held[0]), Error(pixel, 1, held[1]),
                                                               Error(pixel, 2, held[2])};
                const std::int32_t heldTotal = heldError[0] + heldError[1] + heldError[2];
                Levels modified = held;
                for (std::size_t c = 0; c < 3; ++c) {
                    // Swaps one component's held error for its nearest level's: held errors 100, 4
                    // and 9 with a nearest error of 1 for the first give 113 - 100 + 1 = 14. A tie
                    // keeps the base colour or the earlier component.
                    const std::int32_t error = heldTotal - heldError[c] + pixel.nearestError[c];
                    if (error < bestError) {
                        bestError = error;
                        modified = held;
                        modified[c] = pixel.nearest[c];
                        bestLevels = modified;
                    }
                }
            }
            // The next pixel's modify codes start from the colour chosen here, so pixels of a row
            // must be scored in order.
            held = bestLevels;
            total += bestError;
        }
    }
    return total;
}

}  // namespace ham4q::hamx
