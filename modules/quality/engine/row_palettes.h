// A palette for each row (or each pair of rows of an interlaced SHAM
// picture): the colour registers reloaded between rows. At most `changes`
// entries differ from the palette above, the registers a copper list
// reloads in the horizontal blank; all of them for a SHAM picture.
//
// Each palette takes, entry by entry, the colour that lowers the greedy
// codes' error over its rows most: colours of its own rows (a median cut
// of them), the picture's palette, and one level up or down of each gun
// are tried; where every entry may change, the rows' own colours as a
// whole palette first.
//
// A palette that may change only some entries starts from the one above
// (the first from the picture's), so those rows go in order and the
// palettes one step tries are scored side by side on the workers. Where
// every entry may change, each palette starts from the picture's instead,
// and the rows are searched side by side, one a thread. The result is the
// same whatever the number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/quality/engine/palette_search.h"
#include "modules/threads/worker_threads.h"

namespace ham4q::hamx {

struct RowPaletteSearch {
    int changes;         // entries that may differ from the palette above, 1 to the base colours
    int rowsPerPalette;  // 1, or 2: each palette serves a pair of rows
    int rounds;          // passes over the entries per palette, at least 1
};

// One palette (the entries only; the grid is the picture's) for each
// group of rowsPerPalette rows of `rows` (three bytes a pixel).
std::vector<std::vector<Levels>> ChooseRowPalettes(const Palette& picture,
                                                   const std::vector<std::vector<std::uint8_t>>& rows,
                                                   const RowPaletteSearch& search, int threads, WorkerGroup& workers);

// Entries that differ between two palettes.
int ChangedEntries(const std::vector<Levels>& above, const std::vector<Levels>& here);

}  // namespace ham4q::hamx
