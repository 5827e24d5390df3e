/*
 * Chooses a palette for each group of consecutive rows, starting from the one chosen for the group
 * above and limiting how many entries may differ from it. For each group, candidate colours are
 * gathered, every allowed single replacement is scored in parallel, and the best ones are then
 * applied one by one with a fresh score each. Groups have to be handled from top to bottom,
 * because each result is the starting point of the next.
 */
#include "hamx/row_palettes.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "hamx/job_crew.h"
#include "hamx/row_coder.h"
#include "hamx/row_wavefront.h"

namespace ham4q::hamx {
namespace {

constexpr int kRowColours = 16;  // colours of its own rows each palette tries

// One trial: the palette as it stands, with this entry replaced by these levels.
struct Option {
    std::size_t entry;
    Levels levels;
};

// Measures the greedy coding error of the current group's rows. It holds the grid by reference and
// the rows by pointer, so both must outlive its use. Each thread has its own code buffer, reused
// from call to call.
class GroupScorer {
  public:
    GroupScorer(const LevelGrid& grid, int threads, WorkerGroup& workers)
        : grid_(grid),
          threads_(static_cast<std::size_t>(std::max(threads, 1))),
          crew_(workers, threads_ - 1, SpinFor(static_cast<int>(threads_))),
          codes_(threads_) {}

    void SetRows(std::vector<const std::vector<std::uint8_t>*> rows) { rows_ = std::move(rows); }

    // The thread number picks the code buffer, so two calls running at once must not share one.
    // Calls made outside the crew use buffer 0 and must not overlap with Scores.
    std::int64_t Score(const std::vector<Levels>& entries, std::size_t thread = 0) {
        CoderPalette coder(Palette{grid_, entries});
        std::int64_t total = 0;
        for (const auto* row : rows_) {
            codes_[thread].resize(row->size() / 3);
            total += CodeRowGreedy(coder, *row, codes_[thread]);
        }
        return total;
    }

    std::vector<std::int64_t> Scores(const std::vector<Levels>& entries, const std::vector<Option>& options) {
        std::vector<std::int64_t> scores(options.size());
        std::atomic<std::size_t> next = 0;
        crew_.Run([&](std::size_t thread) {
            std::vector<Levels> tried = entries;
            // The shared counter gives each option to exactly one thread, so the writes to scores
            // never collide. Relaxed order is enough, as nothing but the index passes through the
            // counter.
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < options.size();) {
                const Option& option = options[i];
                const Levels kept = tried[option.entry];
                tried[option.entry] = option.levels;
                scores[i] = Score(tried, thread);
                // The thread's copy must equal entries again before its next option, or the
                // replacements would pile up.
                tried[option.entry] = kept;
            }
        });
        return scores;
    }

  private:
    const LevelGrid& grid_;
    std::size_t threads_;
    JobCrew crew_;
    std::vector<const std::vector<std::uint8_t>*> rows_;
    std::vector<std::vector<std::uint8_t>> codes_;
};

// The colours worth trying for a group: a median cut of its rows, then
// the picture's palette, each once.
std::vector<Levels> GroupCandidates(const Palette& picture, const std::vector<const std::vector<std::uint8_t>*>& rows) {
    const HamMode mode = picture.grid.format.levelBits == kHam6DataBits ? HamMode::Ham6 : HamMode::Ham8;
    Histogram histogram(mode, picture.grid.display.chips);
    for (const auto* row : rows) histogram.AddRow(*row);
    std::vector<Levels> candidates = CandidateColours(histogram, kRowColours);
    for (const Levels& entry : picture.entries)
        if (std::find(candidates.begin(), candidates.end(), entry) == candidates.end()) candidates.push_back(entry);
    return candidates;
}

}  // namespace

// Compares position by position: two entries that swap different colours count as 2 changes. If
// the lengths differ, the surplus entries are ignored.
int ChangedEntries(const std::vector<Levels>& above, const std::vector<Levels>& here) {
    int changed = 0;
    for (std::size_t i = 0; i < std::min(above.size(), here.size()); ++i) changed += above[i] != here[i] ? 1 : 0;
    return changed;
}

std::vector<std::vector<Levels>> ChooseRowPalettes(const Palette& picture,
                                                   const std::vector<std::vector<std::uint8_t>>& rows,
                                                   const RowPaletteSearch& search, int threads, WorkerGroup& workers) {
    const std::size_t per = static_cast<std::size_t>(std::max(search.rowsPerPalette, 1));
    // Rounded up, so a short last group gets a palette too: 200 rows at 3 per palette make 67
    // groups, the last with 2 rows.
    const std::size_t groups = (rows.size() + per - 1) / per;
    const std::size_t entryCount = picture.entries.size();
    // A limit below 1 counts as 1. The palette must have at least one entry, or the clamp's bounds
    // would cross.
    const auto limit = static_cast<std::size_t>(std::clamp(search.changes, 1, static_cast<int>(entryCount)));
    GroupScorer scorer(picture.grid, threads, workers);
    std::vector<std::vector<Levels>> palettes;
    palettes.reserve(groups);
    std::vector<Levels> above = picture.entries;
    for (std::size_t g = 0; g < groups; ++g) {
        std::vector<const std::vector<std::uint8_t>*> groupRows;
        for (std::size_t y = g * per; y < std::min(rows.size(), (g + 1) * per); ++y) groupRows.push_back(&rows[y]);
        scorer.SetRows(groupRows);
        const std::vector<Levels> candidates = GroupCandidates(picture, groupRows);
        // The first palette may differ from the picture's in every entry:
        // the CMAP holds it.
        const std::size_t allowed = g == 0 ? entryCount : limit;
        std::vector<Levels> here = above;
        std::vector<bool> changed(entryCount, false);
        std::size_t changes = 0;
        // The cost of keeping the inherited palette; replacements have to beat it, so the group
        // never ends with a higher error than that.
        std::int64_t cost = scorer.Score(here);
        for (int round = 0; round < std::max(search.rounds, 1); ++round) {
            std::vector<Option> options;
            for (std::size_t e = 0; e < entryCount; ++e) {
                // Once the allowance is spent, entries already changed may still move to other
                // colours, since that adds no new difference from the palette above.
                if (!changed[e] && changes >= allowed) continue;
                for (const Levels& colour : candidates)
                    if (colour != here[e]) options.push_back({e, colour});
            }
            if (options.empty()) break;
            const std::vector<std::int64_t> scores = scorer.Scores(here, options);
            // Each entry's best option, the entries in order of their gain;
            // taken one after the other while each still lowers the error.
            std::vector<std::size_t> bestOf(entryCount, options.size());
            // An index of options.size() means that no option of the entry lowers the error. On
            // equal scores the earlier option wins, whichever thread scored it.
            for (std::size_t i = 0; i < options.size(); ++i) {
                std::size_t& best = bestOf[options[i].entry];
                if (scores[i] < cost && (best == options.size() || scores[i] < scores[best])) best = i;
            }
            std::vector<std::size_t> order;
            for (std::size_t e = 0; e < entryCount; ++e)
                if (bestOf[e] < options.size()) order.push_back(e);
            // All scores are compared with the same cost, so the lowest score is the largest gain;
            // ties keep entry order.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return scores[bestOf[a]] < scores[bestOf[b]]; });
            bool improved = false;
            for (const std::size_t e : order) {
                if (!changed[e] && changes >= allowed) continue;
                const Levels kept = here[e];
                here[e] = options[bestOf[e]].levels;
                // The earlier scores assumed that only one entry changed, so each is measured
                // again on top of those already taken. From a cost of 1000, options at 900 and 920
                // both look good, but if the second gives 910 once the first is in, it is put
                // back.
                const std::int64_t tried = scorer.Score(here);
                if (tried < cost) {
                    cost = tried;
                    improved = true;
                    // An entry uses up the allowance once, when it first leaves the colour above.
                    // It stays marked even if a later round brings that colour back, so changes
                    // can overstate the real difference but not understate it.
                    if (!changed[e] && here[e] != above[e]) {
                        changed[e] = true;
                        ++changes;
                    }
                } else {
                    here[e] = kept;
                }
            }
            if (!improved) break;
        }
        palettes.push_back(here);
        // Moved from only after the copy has gone into palettes; the next group starts from it.
        above = std::move(here);
    }
    return palettes;
}

}  // namespace ham4q::hamx
