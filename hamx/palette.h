// The base palette: median cut on the histogram of the picture on the grid
// of levels (HAM6 12-bit, HAM8 18-bit colours), refined by k-means weighted
// by the pixel counts. The grid's values are evenly spaced, so distances
// between levels are the display's distances scaled.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "hamx/level_grid.h"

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

// Pixel weights per grid colour: each pixel counts 1, more at edges that
// modify codes cannot follow (see AddRow).
class Histogram {
  public:
    explicit Histogram(const LevelGrid& grid);
    void AddRow(std::span<const std::uint8_t> rgb);
    const LevelGrid& Grid() const { return grid_; }
    std::span<const std::uint32_t> Counts() const { return counts_; }

  private:
    LevelGrid grid_;
    std::vector<std::uint32_t> counts_;
};

// Median cut into as many boxes as there are base colours (fewer when the
// picture has fewer grid colours), then weighted k-means. Entries left
// over repeat the first one.
Palette BuildPalette(const Histogram& histogram);

// The centres of a median cut into `count` boxes: colours worth trying as
// base colours.
std::vector<Levels> CandidateColours(const Histogram& histogram, int count);

}  // namespace ham4q::hamx
