// Refining a palette against the error the HAM codes really leave:
// coordinate descent that moves one component of one entry by one level
// at a time and keeps a move only when it lowers the error of the greedy
// codes over the sample rows.
#pragma once

#include <cstdint>
#include <vector>

#include "hamx/palette.h"

namespace ham4q::hamx {

void RefinePalette(Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows, int threads);

}  // namespace ham4q::hamx
