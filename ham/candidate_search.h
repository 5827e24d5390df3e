// The nearest-candidate search of the census: for a quantised colour, the
// candidate with the smallest sum of absolute differences, the lowest index
// among equals, starting from index 0 at distance 1024.
//
// Two forms give the same answer: a plain scan of the whole table (the
// reference) and a per-colour answer cache that is brought up to date as
// candidates are appended.  The census uses the selected one; the cached
// form is the default.
#pragma once

#include <cstdint>

namespace ham4q {

struct CandidateMatch {
    std::uint16_t index;
    std::uint16_t distance;
};

enum class CandidateSearch { scalar, cached };

// The components are quantised levels, multiples of 16 from 0 to 240, and
// so are the candidates' levels (the cached form relies on both).
CandidateMatch SearchCandidatesScalar(int qRed, int qGreen, int qBlue);
CandidateMatch SearchCandidatesCached(int qRed, int qGreen, int qBlue);
CandidateMatch SearchCandidates(int qRed, int qGreen, int qBlue);

void SelectCandidateSearch(CandidateSearch search);
CandidateSearch SelectedCandidateSearch();

// Forgets every cached answer.  The cache follows a table that only grows
// by appending; a new table, or entries changed in place, need this.
void ResetCandidateCache();

}  // namespace ham4q
