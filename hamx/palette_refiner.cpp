/*
 * Lowers a palette's coding error by trial: a change is written into the palette, all sample rows
 * are coded again, and the change stays if the total error falls. Each round first tries whole
 * replacement colours, then single level steps. Both share one running best error, so the result
 * never scores worse than the palette passed in.
 */
#include "hamx/palette_refiner.h"

#include <algorithm>

#include "hamx/row_coder.h"
#include "hamx/worker_threads.h"

namespace ham4q::hamx {
namespace {

// The error over all sample rows; each thread sums its own rows, and the
// integer sums make the total independent of the split.
std::int64_t Score(const Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows, int threads) {
    const CoderPalette coder(palette);
    std::vector<std::int64_t> sums(static_cast<std::size_t>(threads), 0);
    RunShares(sums.size(), [&](std::size_t t) {
        std::vector<std::uint8_t> codes;
        // Rows are dealt out in turn: with 3 threads and 8 rows, thread 0 codes rows 0, 3 and 6.
        // Each thread writes its own sum, so no lock is needed.
        for (std::size_t r = t; r < rows.size(); r += static_cast<std::size_t>(threads)) {
            codes.resize(rows[r].size() / 3);
            sums[t] += CodeRowGreedy(coder, rows[r], codes);
        }
    });
    std::int64_t total = 0;
    for (const auto sum : sums) total += sum;
    return total;
}

}  // namespace

void RefinePalette(Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows,
                   const std::vector<Levels>& candidates, int threads) {
    // A thread per evaluation only pays for a few thousand pixels.
    constexpr std::size_t kPixelsPerThread = 8192;
    std::size_t pixels = 0;
    for (const auto& row : rows) pixels += row.size() / 3;
    // The caller's count is an upper limit and must be at least 1: with 8 allowed, 30000 pixels
    // give 3 threads and 5000 give 1.
    threads = static_cast<int>(std::clamp<std::size_t>(pixels / kPixelsPerThread, 1, static_cast<std::size_t>(threads)));
    constexpr int kRounds = 4;
    const int maxLevel = palette.grid.format.MaxLevel();
    std::int64_t best = Score(palette, rows, threads);
    for (int round = 0; round < kRounds && best > 0; ++round) {
        bool improved = false;
        for (auto& entry : palette.entries) {
            const Levels kept = entry;
            Levels chosen = kept;
            for (const Levels& candidate : candidates) {
                // The trial overwrites the entry itself, since Score reads the whole palette; the
                // winner, or the old colour, is put back after the loop.
                entry = candidate;
                const std::int64_t score = Score(palette, rows, threads);
                if (score < best) {
                    best = score;
                    chosen = candidate;
                    improved = true;
                }
            }
            entry = chosen;
        }
        for (auto& entry : palette.entries)
            for (std::size_t c = 0; c < 3; ++c)
                for (const int step : {-1, 1}) {
                    // Keep walking while each step helps.
                    while (entry[c] + step >= 0 && entry[c] + step <= maxLevel) {
                        entry[c] = static_cast<std::uint8_t>(entry[c] + step);
                        const std::int64_t score = Score(palette, rows, threads);
                        if (score < best) {
                            best = score;
                            improved = true;
                            continue;
                        }
                        // The failed step is undone before the other direction or the next
                        // component is tried.
                        entry[c] = static_cast<std::uint8_t>(entry[c] - step);
                        break;
                    }
                }
        // Another round would start from the same palette and repeat the same trials.
        if (!improved) break;
    }
}

}  // namespace ham4q::hamx
