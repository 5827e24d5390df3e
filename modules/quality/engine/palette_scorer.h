// Scores palettes side by side: each is the palette given with one entry
// changed, and each is scored whole on one thread, over a set of rows.
// The greedy codes of a pixel take the least-error base colour (the
// lowest entry of equal error) unless a modify code does better, so with
// one entry changed only that entry's error is new: the best and
// second-best entries of the palette given serve all its changes (and
// are kept for the next palette, which differs from it by the change
// kept, if any), and the error of the nearest level of each component,
// which no palette changes, is found once for the rows. The scores are
// those of CodeRowGreedy. A search with one thread costs about a fifth
// of scoring every palette whole (HAM8's 64 entries) and never more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/quality/engine/palette_search.h"
#include "modules/threads/job_crew.h"
#include "modules/threads/worker_threads.h"

namespace ham4q::hamx {

class PaletteScorer {
  public:
    using Rows = std::vector<std::vector<std::uint8_t>>;

    PaletteScorer(const LevelGrid& grid, const Rows& rows, int threads, WorkerGroup& workers);
    // Rows to come (SetRows).
    PaletteScorer(const LevelGrid& grid, int threads, WorkerGroup& workers);

    // The rows scored from now on, three bytes a pixel.
    void SetRows(const Rows& rows);

    struct Change {
        std::size_t entry;
        Levels levels;
    };
    std::vector<std::int64_t> Scores(const Palette& palette, const std::vector<Change>& changes);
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
    static bool Before(const Entry& a, const Entry& b);
    static void Offer(BestEntries& best, const Entry& entry);
    BestEntries Search(const Pixel& pixel, const Palette& palette) const;
    void FindBestEntries(const Palette& palette);
    std::int64_t Score(const Palette& palette, const Change& change) const;

    const LevelGrid& grid_;
    std::size_t threads_;
    JobCrew crew_;                        // the scores come one after the other, each shared out
    std::vector<Pixel> pixels_;           // the rows, one after the other
    std::vector<std::size_t> rowStarts_;  // where each row starts in pixels_, and the end
    std::vector<BestEntries> best_;       // per pixel, for the palette being changed
    std::vector<Levels> known_;           // the palette best_ holds the entries of
};

}  // namespace ham4q::hamx
