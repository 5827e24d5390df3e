// The census of a row tried against the candidate table as it stands,
// without changing it, so that rows can be tried on several threads at
// once.  A row depends only on the table at its start: column 0 always
// searches, and the search sets all three held components.  A row that
// adds no candidate changes only counts, and capped counts sum exactly in
// any order.  So a tried row that needed no new candidate is the row's
// census as long as every answer it looked up is still the table's; the
// others are taken again, one after another, by CensusRow.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

// Storage that is not cleared as it grows: the trial writes its answers
// into room for the whole row, and only the pages it writes are touched,
// so rows that take few candidates cost little memory.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
};

struct TriedCensusRow {
    // Per pixel that took a candidate: its 12-bit colour key in bits
    // 31-16 and the candidate's index in bits 15-0.
    std::vector<std::uint32_t, UnclearedAllocator<std::uint32_t>> answers;
    // The answers added up, per candidate taken: its index in bits 31-16
    // and how many of the row's pixels took it in bits 15-0.
    std::vector<std::uint32_t> tally;
    std::uint32_t candidatesAtTrial = 0;                     // the table's size when tried
    bool needsNewCandidate = false;                          // the row was left there
    std::uint32_t heldRed = 0, heldGreen = 0, heldBlue = 0;  // after the last pixel
};

// Folds every candidate into the search cache: tried rows read it.
void ReadyCandidatesForTrial(ColourEngine& engine);

// The row's census against the table, reading the table and its cache
// only; they must be ready (ReadyCandidatesForTrial) and stay unchanged.
void TryCensusRow(const ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width, TriedCensusRow& row);

// Takes a tried row as this row's census when it holds: no new candidate,
// and the table as it was tried, or every answer still what the grown
// table gives.  Then
// the counts and the held colour are the row's; false (nothing changed)
// when the row has to be taken again.  Leaves the cache ready.
bool TakeTriedCensusRow(ColourEngine& engine, const TriedCensusRow& row);

}  // namespace ham4q
