// The candidate census of the first pass: the table of candidate base
// colours, its seeds, and the simulation of the HAM display that decides
// which pixels need a base colour.
#include <cstdlib>

#include "ham/candidate_search.h"
#include "ham/colour_engine.h"
#include "plugin/export_state.h"
#include "plugin/memory_blocks.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kBlackSeedCount = 20000;
constexpr std::uint16_t kGreySeedCount = 15000;
constexpr int kQuantiseMask = 0xF0;
constexpr int kReachLimit = 16;      // remaining error up to this: HAM reaches it
constexpr int kNewCandidateDistance = 32;
constexpr std::uint16_t kCountLimit = 65535;

int Difference(int level, std::uint32_t held) { return std::abs(level - static_cast<std::int16_t>(held)); }

}  // namespace

void ReleaseCandidateTable() {
    ReleaseBlock(state.candCount);
    ReleaseBlock(state.candRed);
    ReleaseBlock(state.candGreen);
    ReleaseBlock(state.candBlue);
    ResetCandidateCache();
}

void AllocCandidateTable() {
    // Red, green, blue, then the counts; a failure gives back what was taken.
    state.candRed = static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots));
    state.candGreen = state.candRed ? static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots)) : nullptr;
    state.candBlue = state.candGreen ? static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots)) : nullptr;
    state.candCount = state.candBlue ? static_cast<std::uint16_t*>(AllocBlock(2 * kCandidateSlots)) : nullptr;
    if (state.candCount == nullptr) {
        ReleaseCandidateTable();
        state.result = errOutOfMemory;
        return;
    }

    // Black and the light grey rank above every candidate that collects
    // fewer counts; slot 999 keeps the count 0 that marks an empty place in
    // the top-16 list.
    state.candTotal = 2;
    state.candCount[0] = kBlackSeedCount;
    state.candRed[1] = state.candGreen[1] = state.candBlue[1] = 240;
    state.candCount[1] = kGreySeedCount;
    state.candCount[kCandidateCapacity] = 0;
    ResetCandidateCache();
}

void CensusPixel() {
    const int qRed = state.curRed & kQuantiseMask;
    const int qGreen = state.curGreen & kQuantiseMask;
    const int qBlue = state.curBlue & kQuantiseMask;
    int dRed = Difference(qRed, state.heldRed);
    int dGreen = Difference(qGreen, state.heldGreen);
    int dBlue = Difference(qBlue, state.heldBlue);

    // The simplified modify step: each test sees the differences the tests
    // before it left, so one pixel may take over two or three components.
    if (dGreen < dRed && dBlue < dRed) {
        state.heldRed = static_cast<std::uint32_t>(qRed);
        dRed = 0;
    }
    if (dGreen > dRed && dBlue < dGreen) {
        state.heldGreen = static_cast<std::uint32_t>(qGreen);
        dGreen = 0;
    }
    if (dBlue > dGreen && dBlue > dRed) {
        state.heldBlue = static_cast<std::uint32_t>(qBlue);
        dBlue = 0;
    }

    // Green's difference does not weigh in; blue's counts twice.
    const int remaining = dRed + 2 * dBlue;
    if (remaining <= kReachLimit && state.column != 0) return;

    const CandidateMatch best = SearchCandidates(qRed, qGreen, qBlue);
    if (best.distance > kNewCandidateDistance && state.candTotal < kCandidateCapacity) {
        const std::uint32_t added = state.candTotal;
        state.candRed[added] = static_cast<std::uint8_t>(qRed);
        state.candGreen[added] = static_cast<std::uint8_t>(qGreen);
        state.candBlue[added] = static_cast<std::uint8_t>(qBlue);
        state.candCount[added] = 1;
        state.heldRed = static_cast<std::uint32_t>(qRed);
        state.heldGreen = static_cast<std::uint32_t>(qGreen);
        state.heldBlue = static_cast<std::uint32_t>(qBlue);
        state.candTotal = added + 1;
        return;
    }

    // The count holds at its top: one that wrapped to 0 would make the most
    // popular colour of a large picture the least popular.
    if (state.candCount[best.index] != kCountLimit) ++state.candCount[best.index];
    state.heldRed = state.candRed[best.index];
    state.heldGreen = state.candGreen[best.index];
    state.heldBlue = state.candBlue[best.index];
}

}  // namespace ham4q
