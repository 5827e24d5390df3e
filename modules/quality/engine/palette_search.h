// The base palette: median cut on the histogram of the picture on the grid
// of levels (HAM6 12-bit, HAM8 18-bit colours), refined by k-means weighted
// by the pixel counts. The grid's values are evenly spaced, so distances
// between levels are the display's distances scaled.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "modules/quality/engine/level_grid.h"

namespace ham4q::hamx {

using Levels = std::array<std::uint8_t, 3>;  // red, green, blue levels on the grid

struct Palette {
    LevelGrid grid;
    std::vector<Levels> entries;  // exactly grid.format.baseColours

    // The CMAP bytes: red, green, blue per entry, as the grid stores them.
    std::vector<std::uint8_t> ColourMap() const;
};

inline int PackGrid(const HamFormat& format, int red, int green, int blue) {
    return (((red << format.levelBits) | green) << format.levelBits) | blue;
}

// Pixel weights per colour bin: each pixel counts 1, more at edges that
// modify codes cannot follow (see AddRow); and the plain count of each
// gun's 8-bit values. For HAM6 the bins are the grid's levels. For HAM8
// the grid's low bits are chosen only once the whole picture is seen, so the
// bins are fixed slices of the 8-bit range, 64 a gun, and each goes to the
// level nearest its middle when the palette is made.
class Histogram {
  public:
    Histogram(HamMode mode, display::ChipSet chips);
    void AddRow(std::span<const std::uint8_t> rgb);
    // The grid the palette is made on: HAM6's, or HAM8's with the low bits
    // that suit the picture (ChooseLowBits), 0 for a picture with a black
    // bar, which must show as black.
    LevelGrid PaletteGrid() const;
    HamMode Mode() const { return mode_; }
    // A whole edge row or column of exact black, as padding to a screen
    // leaves: a picture whose black must stay black.
    bool HasBlackBar() const;
    // Each bin's weight and colour, as levels of `grid`.
    template <class Visit>
    void ForEachBin(const LevelGrid& grid, Visit visit) const;

  private:
    HamMode mode_;
    display::ChipSet chips_;
    int binBits_;                            // per gun
    std::array<std::uint8_t, 256> binOf_{};  // the bin of each 8-bit value
    std::vector<std::uint8_t> binMiddle_;    // the 8-bit value each bin stands for
    std::vector<std::uint32_t> counts_;
    ChannelCounts channels_{};
    int rows_ = 0;
    bool topBlack_ = false, bottomBlack_ = false;  // the first and the latest row
    bool leftBlack_ = true, rightBlack_ = true;    // every row's first and last pixel
};

template <class Visit>
void Histogram::ForEachBin(const LevelGrid& grid, Visit visit) const {
    const int mask = (1 << binBits_) - 1;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] == 0) continue;
        const int index = static_cast<int>(i);
        const int bin[3] = {index >> (2 * binBits_), (index >> binBits_) & mask, index & mask};
        Levels levels;
        for (int c = 0; c < 3; ++c)
            levels[static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(grid.Nearest(c, binMiddle_[static_cast<std::size_t>(bin[c])]));
        visit(levels, counts_[i]);
    }
}

// Median cut into as many boxes as there are base colours (fewer when the
// picture has fewer grid colours), then weighted k-means. Entries left
// over repeat the first one. For HAM8 the palette's grid gets the low bits
// that suit the picture's values best (ChooseLowBits); its levels are
// those of the histogram's grid.
Palette BuildPalette(const Histogram& histogram);
// The same on a grid of the caller's.
Palette BuildPalette(const Histogram& histogram, const LevelGrid& grid);

// The largest loss, in dB of PSNR, that making colour 0 black may cost a
// picture without a black bar.
inline constexpr double kBlackColourZeroCost = 0.05;

// Colour 0 is the screen's border and the colour some decoders start each
// row from, so it is made black: black takes the place of the dark entry
// whose loss costs least and becomes entry 0 (on AGA on the grid whose
// low bits are 0, the one where black is a level). A picture with a black
// bar always gets it; any other only while it costs no more than
// kBlackColourZeroCost, measured as the greedy codes' error over `rows`,
// and on another grid only when `mayChangeGrid` (that error follows a
// dithered picture's too loosely for a change of every pixel's levels).
Palette WithBlackColourZero(const Histogram& histogram, Palette palette,
                            const std::vector<std::vector<std::uint8_t>>& rows, bool mayChangeGrid);

// The centres of a median cut into `count` boxes: colours worth trying as
// base colours.
std::vector<Levels> CandidateColours(const Histogram& histogram, int count);

}  // namespace ham4q::hamx
