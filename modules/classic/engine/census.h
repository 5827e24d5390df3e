// The candidate census of the first pass, a pixel at a time (the oracle
// the tests hold the row steps to) or a row at a time.
#pragma once

#include <cstdint>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

// AllocCandidateTable is false when a block cannot be had; nothing is then
// held.
bool AllocCandidateTable(ColourEngine& engine);
void CensusPixel(ColourEngine& engine, Pixel pixel, std::int16_t column);
// One census row of 8-bit red, green, blue triples, as CensusPixel for
// columns 0 to width - 1.
void CensusRow(ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width);
// Frees whatever candidate blocks are still held (an export stopped early).
void ReleaseCandidateTable(ColourEngine& engine);

}  // namespace ham4q
