// Test and benchmark helper: a whole HAM ILBM file in memory from a
// palette and the codes of every row, packed by the encoder's own plane
// and ByteRun1 packers, for ilbmtoppm and the view decoder to read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modules/quality/engine/ham_format.h"

namespace ham4q::hamx::testing {

std::vector<std::uint8_t> HamIlbmFile(HamMode mode, int width, std::span<const std::uint8_t> colourMap,
                                      const std::vector<std::vector<std::uint8_t>>& codeRows, bool byteRun1);

}  // namespace ham4q::hamx::testing
