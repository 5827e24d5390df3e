// The HAM colour engine: census, base palette and nearest-colour table,
// encoder.  Every step works on the fields of the export state.
#pragma once

#include <cstdint>

namespace ham4q {

// Candidate census (first pass).
void AllocCandidateTable();
void CensusPixel();
// Frees whatever candidate blocks are still held (an export stopped early).
void ReleaseCandidateTable();

// Base palette and nearest-colour table (between the passes).
void BuildBasePalette();
void SelectTopCandidates();
void BuildNearestTable();
std::int16_t FindNearestBase();
std::uint16_t LookupNearest();
std::int16_t IntHypot(std::int16_t a, std::int16_t b);

// Encoder (second pass).
std::uint16_t ChooseModifyCode();
void EncodePixel();

}  // namespace ham4q
