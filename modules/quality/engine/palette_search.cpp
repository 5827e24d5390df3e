#include "modules/quality/engine/palette_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "modules/quality/engine/palette_refiner.h"
#include "modules/quality/engine/row_coder.h"

namespace ham4q::hamx {
namespace {

struct Bin {
    Levels levels;
    std::uint32_t weight;
};

struct Box {
    std::size_t begin, end;
    double spread;  // weighted sum of squared distances to the box's mean
    int axis;       // the component of the widest spread
};

Box MeasureBox(const std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
    std::array<double, 3> sum{}, squares{};
    double weight = 0;
    for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c) {
            const double w = bins[i].weight, v = bins[i].levels[c];
            sum[c] += w * v;
            squares[c] += w * v * v;
            if (c == 0) weight += w;
        }
    Box box{begin, end, 0, 0};
    if (end - begin < 2) return box;  // one colour: nothing to split
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        const double spread = squares[c] - sum[c] * sum[c] / weight;
        box.spread += spread;
        if (spread > widest) {
            widest = spread;
            box.axis = c;
        }
    }
    return box;
}

std::vector<Levels> MedianCut(std::vector<Bin>& bins, int wanted) {
    std::vector<Box> boxes = {MeasureBox(bins, 0, bins.size())};
    while (static_cast<int>(boxes.size()) < wanted) {
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return a.spread < b.spread; });
        if (widest->end - widest->begin < 2 || widest->spread <= 0) break;
        const Box box = *widest;
        const int axis = box.axis;
        std::sort(bins.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  bins.begin() + static_cast<std::ptrdiff_t>(box.end), [axis](const Bin& a, const Bin& b) {
                      return a.levels[axis] != b.levels[axis] ? a.levels[axis] < b.levels[axis] : a.levels < b.levels;
                  });
        double total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += bins[i].weight;
        // The weighted median, kept off both ends so both halves hold bins.
        std::size_t split = box.begin + 1;
        double below = bins[box.begin].weight;
        while (split < box.end - 1 && below + bins[split].weight <= total / 2) below += bins[split++].weight;
        *widest = MeasureBox(bins, box.begin, split);
        boxes.push_back(MeasureBox(bins, split, box.end));
    }
    std::vector<Levels> centres;
    for (const Box& box : boxes) {
        std::array<double, 3> sum{};
        double weight = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += double(bins[i].weight) * bins[i].levels[c];
            weight += bins[i].weight;
        }
        Levels centre;
        for (int c = 0; c < 3; ++c) centre[c] = static_cast<std::uint8_t>(sum[c] / weight + 0.5);
        centres.push_back(centre);
    }
    return centres;
}

int Distance(const Levels& a, const Levels& b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
}

void WeightedKMeans(const std::vector<Bin>& bins, std::vector<Levels>& centres) {
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (const Bin& bin : bins) {
            std::size_t nearest = 0;
            int best = Distance(bin.levels, centres[0]);
            for (std::size_t k = 1; k < centres.size() && best > 0; ++k) {
                const int d = Distance(bin.levels, centres[k]);
                if (d < best) best = d, nearest = k;
            }
            for (int c = 0; c < 3; ++c) sums[nearest][c] += double(bin.weight) * bin.levels[c];
            sums[nearest][3] += bin.weight;
        }
        bool moved = false;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            if (sums[k][3] == 0) continue;  // keeps a centre no bin chose
            Levels mean;
            for (int c = 0; c < 3; ++c) mean[c] = static_cast<std::uint8_t>(sums[k][c] / sums[k][3] + 0.5);
            moved |= mean != centres[k];
            centres[k] = mean;
        }
        if (!moved) break;
    }
}

}  // namespace

std::vector<std::uint8_t> Palette::ColourMap() const {
    std::vector<std::uint8_t> map;
    for (const Levels& entry : entries)
        for (std::size_t c = 0; c < 3; ++c) map.push_back(grid.cmapByte[c][entry[c]]);
    return map;
}

constexpr int kAgaBinBits = 6;

Histogram::Histogram(HamMode mode, display::ChipSet chips)
    : mode_(mode), chips_(mode == HamMode::Ham8 ? display::ChipSet::Aga : chips) {
    const HamFormat format = FormatOf(mode);
    if (mode == HamMode::Ham6) {  // its grid is the same on both chip sets
        const LevelGrid grid = GridOf(mode, chips_);
        binBits_ = format.levelBits;
        for (int v = 0; v < 256; ++v)
            binOf_[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(grid.Nearest(0, v));
        for (int level = 0; level <= format.MaxLevel(); ++level)
            binMiddle_.push_back(static_cast<std::uint8_t>(grid.Value(0, level)));
    } else {
        // 6 bits a gun, one HAM8 level (a finer histogram would take 8 MB,
        // and HAM8's levels are only 4 apart).
        binBits_ = kAgaBinBits;
        const int shift = 8 - binBits_;
        for (int v = 0; v < 256; ++v) binOf_[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v >> shift);
        for (int bin = 0; bin < (1 << binBits_); ++bin)
            binMiddle_.push_back(static_cast<std::uint8_t>((bin << shift) + (1 << shift) / 2));
    }
    counts_.assign(std::size_t{1} << (3 * binBits_), 0);
}

LevelGrid Histogram::PaletteGrid() const {
    if (mode_ == HamMode::Ham6) return GridOf(mode_, chips_);
    if (HasBlackBar()) return GridOf(mode_, chips_, GunLowBits{0, 0, 0});
    return GridOf(mode_, chips_, ChooseLowBits(mode_, channels_));
}

bool Histogram::HasBlackBar() const { return rows_ > 0 && (topBlack_ || bottomBlack_ || leftBlack_ || rightBlack_); }

// A pixel weighs more the less a modify code can reach it from the pixel
// to its left: one code changes one component, so what the two smaller
// changes leave is what a base colour would have to give.  Flat areas,
// which modify codes serve, weigh 1; edges up to 1 + kEdgeWeightCap.
// Measured on photographs: about +0.2 dB for HAM6 over plain counts.
void Histogram::AddRow(std::span<const std::uint8_t> rgb) {
    constexpr int kResidualShift = 6;
    constexpr int kEdgeWeightCap = 30;
    std::array<int, 3> left{0, 0, 0};  // the first pixel, a base colour, weighs as an edge from black
    auto black = [&](std::size_t i) { return rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0; };
    bool rowBlack = true;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        rowBlack = rowBlack && black(i);
        // The squares of the two smaller changes: all three less the largest.
        int squares = 0, largest = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int change = std::abs(rgb[i + c] - left[c]);
            squares += change * change;
            largest = std::max(largest, change * change);
            left[c] = rgb[i + c];
            ++channels_[c][rgb[i + c]];
        }
        const int residual = (squares - largest) >> kResidualShift;
        const auto weight = static_cast<std::uint32_t>(1 + std::min(residual, kEdgeWeightCap));
        const int index = (((binOf_[rgb[i]] << binBits_) | binOf_[rgb[i + 1]]) << binBits_) | binOf_[rgb[i + 2]];
        std::uint32_t& count = counts_[static_cast<std::size_t>(index)];
        count = count > UINT32_MAX - weight ? UINT32_MAX : count + weight;  // saturates on huge pictures
    }
    if (rgb.size() >= 3) {
        leftBlack_ = leftBlack_ && black(0);
        rightBlack_ = rightBlack_ && black(rgb.size() / 3 * 3 - 3);
    }
    if (rows_ == 0) topBlack_ = rowBlack;
    bottomBlack_ = rowBlack;
    ++rows_;
}

namespace {

// The histogram's weights gathered on the levels of `grid`.
std::vector<Bin> Bins(const Histogram& histogram, const LevelGrid& grid) {
    const HamFormat& format = grid.format;
    const int mask = format.MaxLevel();
    std::vector<std::uint64_t> weights(static_cast<std::size_t>(format.GridSize()), 0);
    histogram.ForEachBin(grid, [&](const Levels& levels, std::uint32_t weight) {
        weights[static_cast<std::size_t>(PackGrid(format, levels[0], levels[1], levels[2]))] += weight;
    });
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] != 0) {
            const int index = static_cast<int>(i);
            bins.push_back({{static_cast<std::uint8_t>(index >> (2 * format.levelBits)),
                             static_cast<std::uint8_t>((index >> format.levelBits) & mask),
                             static_cast<std::uint8_t>(index & mask)},
                            static_cast<std::uint32_t>(std::min<std::uint64_t>(weights[i], UINT32_MAX))});
        }
    return bins;
}

}  // namespace

std::vector<Levels> CandidateColours(const Histogram& histogram, int count) {
    std::vector<Bin> bins = Bins(histogram, histogram.PaletteGrid());
    if (bins.empty()) return {};
    return MedianCut(bins, count);
}

Palette BuildPalette(const Histogram& histogram) { return BuildPalette(histogram, histogram.PaletteGrid()); }

Palette BuildPalette(const Histogram& histogram, const LevelGrid& grid) {
    Palette palette{grid, {}};
    const HamFormat& format = palette.grid.format;
    const std::vector<Bin> bins = Bins(histogram, palette.grid);
    if (bins.empty()) {
        palette.entries.assign(static_cast<std::size_t>(format.baseColours), Levels{0, 0, 0});
        return palette;
    }
    std::vector<Bin> cut = bins;
    palette.entries = MedianCut(cut, format.baseColours);
    WeightedKMeans(bins, palette.entries);
    palette.entries.resize(static_cast<std::size_t>(format.baseColours), palette.entries.front());
    return palette;
}

namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

bool ShowsBlack(const LevelGrid& grid, const Levels& levels) {
    for (int c = 0; c < 3; ++c)
        if (grid.Value(c, levels[static_cast<std::size_t>(c)]) != 0) return false;
    return true;
}

// `palette` with black in place of one of its darkest entries, the one
// whose loss leaves the least error over `rows`, and moved to entry 0.
// The grid's level 0 shows as black.
Palette BlackFirst(const Palette& palette, const Rows& rows) {
    constexpr std::size_t kTried = 4;  // the darkest entries tried in black's place
    std::vector<std::size_t> darkest(palette.entries.size());
    std::iota(darkest.begin(), darkest.end(), std::size_t{0});
    auto brightness = [&](std::size_t k) {
        int sum = 0;
        for (int c = 0; c < 3; ++c) sum += palette.grid.Value(c, palette.entries[k][static_cast<std::size_t>(c)]);
        return sum;
    };
    std::stable_sort(darkest.begin(), darkest.end(),
                     [&](std::size_t a, std::size_t b) { return brightness(a) < brightness(b); });
    darkest.resize(std::min(kTried, darkest.size()));
    Palette best;
    std::int64_t least = 0;
    for (const std::size_t k : darkest) {
        Palette tried = palette;
        tried.entries[k] = Levels{0, 0, 0};
        std::swap(tried.entries[0], tried.entries[k]);
        // An entry that is black already only moves: nothing to score.
        if (ShowsBlack(palette.grid, palette.entries[k])) return tried;
        const std::int64_t error = GreedyError(tried, rows);
        if (best.entries.empty() || error < least) best = std::move(tried), least = error;
    }
    return best;
}

}  // namespace

Palette WithBlackColourZero(const Histogram& histogram, Palette palette, const Rows& rows, bool mayChangeGrid) {
    if (palette.entries.empty() || ShowsBlack(palette.grid, palette.entries[0])) return palette;
    // On AGA black is a level only where every gun's low bits are 0.
    const bool blackIsLevel =
        palette.grid.Value(0, 0) == 0 && palette.grid.Value(1, 0) == 0 && palette.grid.Value(2, 0) == 0;
    if (!blackIsLevel && !mayChangeGrid && !histogram.HasBlackBar()) return palette;
    Palette black = BlackFirst(
        blackIsLevel
            ? palette
            : BuildPalette(histogram, GridOf(histogram.Mode(), palette.grid.display.chips, GunLowBits{0, 0, 0})),
        rows);
    if (histogram.HasBlackBar()) return black;
    const std::int64_t before = GreedyError(palette, rows), after = GreedyError(black, rows);
    // A PSNR loss of d dB multiplies the squared error by 10^(d / 10).
    const double allowed = static_cast<double>(before) * std::pow(10.0, kBlackColourZeroCost / 10.0);
    return static_cast<double>(after) <= allowed ? black : palette;
}

}  // namespace ham4q::hamx
