// The nearest-candidate search of the census: for a quantised colour, the
// candidate with the smallest sum of absolute differences, the lowest index
// among equals, starting from index 0 at distance 1024.
//
// Two forms give the same answer: a plain scan of the whole table (the
// reference) and a per-colour answer cache that is brought up to date as
// candidates are appended.  The census uses the engine's selected one; the
// cached form is the default.
#pragma once

#include <cstdint>

namespace ham4q {

struct ColourEngine;

struct CandidateMatch {
    std::uint16_t index;
    std::uint16_t distance;
};

enum class CandidateSearch { scalar, cached };

// The cached answers, kept beside the table they were folded from.
struct CandidateCache {
    using Lanes = std::uint8_t __attribute__((vector_size(16)));  // the 16 blue levels of a row
    Lanes distance[256];                  // in units of 16 levels, by red nibble * 16 + green nibble
    std::uint16_t index[4096];            // by 12-bit key
    std::uint32_t through = 0;            // candidates folded in so far
    const std::uint8_t* table = nullptr;  // the candRed block they came from
};

// The components are quantised levels, multiples of 16 from 0 to 240, and
// so are the candidates' levels (the cached form relies on both).
CandidateMatch SearchCandidatesScalar(const ColourEngine& engine, int qRed, int qGreen, int qBlue);
CandidateMatch SearchCandidatesCached(ColourEngine& engine, int qRed, int qGreen, int qBlue);
CandidateMatch SearchCandidates(ColourEngine& engine, int qRed, int qGreen, int qBlue);

// Forgets every cached answer.  The cache follows a table that only grows
// by appending; a new table, or entries changed in place, need this.
void ResetCandidateCache(ColourEngine& engine);

}  // namespace ham4q
