// Refining a palette against the error the HAM codes really leave, over
// the sample rows, with the greedy codes: in each round every entry may be
// replaced by the best of the candidate colours, then coordinate descent
// moves one component of one entry by one level at a time. A change is
// kept only when it lowers the error.
#pragma once

#include <cstdint>
#include <vector>

#include "hamx/palette.h"

namespace ham4q::hamx {

void RefinePalette(Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows,
                   const std::vector<Levels>& candidates, int threads);

}  // namespace ham4q::hamx
