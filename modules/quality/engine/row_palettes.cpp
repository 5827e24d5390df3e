#include "modules/quality/engine/row_palettes.h"

#include <algorithm>
#include <atomic>

#include "modules/quality/engine/palette_scorer.h"
#include "modules/quality/engine/row_coder.h"
#include "modules/threads/job_crew.h"
#include "modules/threads/row_wavefront.h"

namespace ham4q::hamx {
namespace {

constexpr int kRowColours = 16;  // colours of its own rows each HAM8 palette tries

using Option = PaletteScorer::Change;

// The group's rows: whole palettes scored with the greedy codes, and
// palettes of one entry changed side by side on the workers.
class GroupScorer {
  public:
    GroupScorer(const LevelGrid& grid, int threads, WorkerGroup& workers)
        : grid_(grid), changes_(grid, threads, workers) {}

    void SetRows(std::vector<std::vector<std::uint8_t>> rows) {
        rows_ = std::move(rows);
        changes_.SetRows(rows_);
    }
    const std::vector<std::vector<std::uint8_t>>& Rows() const { return rows_; }

    std::int64_t Score(const std::vector<Levels>& entries) {
        const CoderPalette coder(Palette{grid_, entries});
        std::int64_t total = 0;
        for (const auto& row : rows_) {
            codes_.resize(row.size() / 3);
            total += CodeRowGreedy(coder, row, codes_);
        }
        return total;
    }
    std::vector<std::int64_t> Scores(const std::vector<Levels>& entries, const std::vector<Option>& options) {
        return changes_.Scores(Palette{grid_, entries}, options);
    }

  private:
    const LevelGrid& grid_;
    PaletteScorer changes_;
    std::vector<std::vector<std::uint8_t>> rows_;
    std::vector<std::uint8_t> codes_;
};

// The colours worth trying for a group: its rows' own colours (the first
// `own`), then the picture's palette, each once.
struct Candidates {
    std::vector<Levels> colours;
    std::size_t own;
};
Candidates GroupCandidates(const Palette& picture, const std::vector<std::vector<std::uint8_t>>& rows) {
    const HamMode mode = picture.grid.format.levelBits == kHam6DataBits ? HamMode::Ham6 : HamMode::Ham8;
    Histogram histogram(mode, picture.grid.display.chips);
    for (const auto& row : rows) histogram.AddRow(row);
    // HAM6: the rows' own palette, made as the picture's is (median cut,
    // then weighted k-means; 0.04 dB better than the cut alone). HAM8: a
    // cut into kRowColours, as its own palette would be 64 colours to try.
    std::vector<Levels> colours;
    if (mode == HamMode::Ham6) {
        for (const Levels& colour : BuildPalette(histogram).entries)
            if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    } else {
        colours = CandidateColours(histogram, kRowColours);
    }
    const std::size_t own = colours.size();
    for (const Levels& entry : picture.entries)
        if (std::find(colours.begin(), colours.end(), entry) == colours.end()) colours.push_back(entry);
    return {colours, own};
}

// The palette of the scorer's rows, from the palette above, with at most
// `allowed` entries changed from it.
std::vector<Levels> SearchGroup(GroupScorer& scorer, const Palette& picture, const std::vector<Levels>& above,
                                std::size_t allowed, int rounds) {
    const std::size_t entryCount = above.size();
    const Candidates found = GroupCandidates(picture, scorer.Rows());
    const std::vector<Levels>& candidates = found.colours;
    std::vector<Levels> here = above;
    std::vector<bool> changed(entryCount, false);
    std::size_t changes = 0;
    std::int64_t cost = scorer.Score(here);
    // Where every entry may change, the rows' own colours as a whole
    // palette are tried first: one entry at a time, a colour that
    // serves many pixels never displaces one that serves a few.
    if (allowed == entryCount) {
        const std::size_t own = found.own;
        std::vector<Levels> whole = here;
        std::vector<bool> taken(entryCount, false);
        std::vector<Levels> placing;
        for (std::size_t i = 0; i < std::min(own, entryCount); ++i) {
            const auto at = std::find(whole.begin(), whole.end(), candidates[i]);
            if (at != whole.end() && !taken[static_cast<std::size_t>(at - whole.begin())])
                taken[static_cast<std::size_t>(at - whole.begin())] = true;
            else
                placing.push_back(candidates[i]);
        }
        std::size_t free = 0;
        for (const Levels& colour : placing) {
            while (taken[free]) ++free;
            whole[free] = colour;
            taken[free] = true;
        }
        const std::int64_t wholeCost = scorer.Score(whole);
        if (wholeCost < cost) {
            cost = wholeCost;
            for (std::size_t e = 0; e < entryCount; ++e)
                if (whole[e] != above[e]) changed[e] = true;
            changes = static_cast<std::size_t>(std::count(changed.begin(), changed.end(), true));
            here = std::move(whole);
        }
    }
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        std::vector<Option> options;
        for (std::size_t e = 0; e < entryCount; ++e) {
            if (!changed[e] && changes >= allowed) continue;
            for (const Levels& colour : candidates)
                if (colour != here[e]) options.push_back({e, colour});
            // And one level up or down of each gun.
            for (std::size_t c = 0; c < 3; ++c)
                for (const int step : {-1, 1}) {
                    const int level = here[e][c] + step;
                    if (level < 0 || level > picture.grid.format.MaxLevel()) continue;
                    Levels moved = here[e];
                    moved[c] = static_cast<std::uint8_t>(level);
                    options.push_back({e, moved});
                }
        }
        if (options.empty()) break;
        const std::vector<std::int64_t> scores = scorer.Scores(here, options);
        // Each entry's best option, the entries in order of their gain;
        // taken one after the other while each still lowers the error.
        std::vector<std::size_t> bestOf(entryCount, options.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            std::size_t& best = bestOf[options[i].entry];
            if (scores[i] < cost && (best == options.size() || scores[i] < scores[best])) best = i;
        }
        std::vector<std::size_t> order;
        for (std::size_t e = 0; e < entryCount; ++e)
            if (bestOf[e] < options.size()) order.push_back(e);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return scores[bestOf[a]] < scores[bestOf[b]]; });
        bool improved = false;
        for (const std::size_t e : order) {
            if (!changed[e] && changes >= allowed) continue;
            const Levels kept = here[e];
            here[e] = options[bestOf[e]].levels;
            const std::int64_t tried = scorer.Score(here);
            if (tried < cost) {
                cost = tried;
                improved = true;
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
    return here;
}

}  // namespace

int ChangedEntries(const std::vector<Levels>& above, const std::vector<Levels>& here) {
    int changed = 0;
    for (std::size_t i = 0; i < std::min(above.size(), here.size()); ++i) changed += above[i] != here[i] ? 1 : 0;
    return changed;
}

std::vector<std::vector<Levels>> ChooseRowPalettes(const Palette& picture,
                                                   const std::vector<std::vector<std::uint8_t>>& rows,
                                                   const RowPaletteSearch& search, int threads, WorkerGroup& workers) {
    const std::size_t per = static_cast<std::size_t>(std::max(search.rowsPerPalette, 1));
    const std::size_t groups = (rows.size() + per - 1) / per;
    const std::size_t entryCount = picture.entries.size();
    const auto limit = static_cast<std::size_t>(std::clamp(search.changes, 1, static_cast<int>(entryCount)));
    auto groupRows = [&](std::size_t g) {
        std::vector<std::vector<std::uint8_t>> out;
        for (std::size_t y = g * per; y < std::min(rows.size(), (g + 1) * per); ++y) out.push_back(rows[y]);
        return out;
    };
    std::vector<std::vector<Levels>> palettes(groups);
    if (limit == entryCount) {
        // Every entry may change: each group starts from the picture's
        // palette (from the one above it gains under 0.02 dB), so the
        // groups are searched side by side, one a thread.
        const auto shares = static_cast<std::size_t>(std::max(threads, 1));
        JobCrew crew(workers, shares - 1, SpinFor(static_cast<int>(shares)));
        std::atomic<std::size_t> next = 0;
        crew.Run([&](std::size_t) {
            GroupScorer scorer(picture.grid, 1, workers);
            for (std::size_t g; (g = next.fetch_add(1, std::memory_order_relaxed)) < groups;) {
                scorer.SetRows(groupRows(g));
                palettes[g] = SearchGroup(scorer, picture, picture.entries, entryCount, search.rounds);
            }
        });
        return palettes;
    }
    // Each palette starts from the one above; the first may differ from
    // the picture's in every entry, since the CMAP holds it.
    GroupScorer scorer(picture.grid, threads, workers);
    for (std::size_t g = 0; g < groups; ++g) {
        scorer.SetRows(groupRows(g));
        palettes[g] = SearchGroup(scorer, picture, g == 0 ? picture.entries : palettes[g - 1],
                                  g == 0 ? entryCount : limit, search.rounds);
    }
    return palettes;
}

}  // namespace ham4q::hamx
