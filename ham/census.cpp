// The candidate census of the first pass: the table of candidate base
// colours, its seeds, and the simulation of the HAM display that decides
// which pixels need a base colour.
#include <cstdlib>

#include "ham/candidate_search.h"
#include "ham/colour_engine.h"
#include "memory/memory_blocks.h"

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

void ReleaseCandidateTable(ColourEngine& engine) {
    ReleaseBlock(engine.candCount);
    ReleaseBlock(engine.candRed);
    ReleaseBlock(engine.candGreen);
    ReleaseBlock(engine.candBlue);
    ResetCandidateCache(engine);
}

bool AllocCandidateTable(ColourEngine& engine) {
    // Red, green, blue, then the counts; a failure gives back what was taken.
    engine.candRed = static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots));
    engine.candGreen = engine.candRed ? static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots)) : nullptr;
    engine.candBlue = engine.candGreen ? static_cast<std::uint8_t*>(AllocBlock(kCandidateSlots)) : nullptr;
    engine.candCount = engine.candBlue ? static_cast<std::uint16_t*>(AllocBlock(2 * kCandidateSlots)) : nullptr;
    if (engine.candCount == nullptr) {
        ReleaseCandidateTable(engine);
        return false;
    }

    // Black and the light grey rank above every candidate that collects
    // fewer counts; slot 999 keeps the count 0 that marks an empty place in
    // the top-16 list.
    engine.candTotal = 2;
    engine.candCount[0] = kBlackSeedCount;
    engine.candRed[1] = engine.candGreen[1] = engine.candBlue[1] = 240;
    engine.candCount[1] = kGreySeedCount;
    engine.candCount[kCandidateCapacity] = 0;
    ResetCandidateCache(engine);
    return true;
}

void CensusPixel(ColourEngine& engine, Pixel pixel, std::int16_t column) {
    const int qRed = pixel.red & kQuantiseMask;
    const int qGreen = pixel.green & kQuantiseMask;
    const int qBlue = pixel.blue & kQuantiseMask;
    int dRed = Difference(qRed, engine.heldRed);
    int dGreen = Difference(qGreen, engine.heldGreen);
    int dBlue = Difference(qBlue, engine.heldBlue);

    // The simplified modify step: each test sees the differences the tests
    // before it left, so one pixel may take over two or three components.
    if (dGreen < dRed && dBlue < dRed) {
        engine.heldRed = static_cast<std::uint32_t>(qRed);
        dRed = 0;
    }
    if (dGreen > dRed && dBlue < dGreen) {
        engine.heldGreen = static_cast<std::uint32_t>(qGreen);
        dGreen = 0;
    }
    if (dBlue > dGreen && dBlue > dRed) {
        engine.heldBlue = static_cast<std::uint32_t>(qBlue);
        dBlue = 0;
    }

    // Green's difference does not weigh in; blue's counts twice.
    const int remaining = dRed + 2 * dBlue;
    if (remaining <= kReachLimit && column != 0) return;

    const CandidateMatch best = SearchCandidates(engine, qRed, qGreen, qBlue);
    if (best.distance > kNewCandidateDistance && engine.candTotal < kCandidateCapacity) {
        const std::uint32_t added = engine.candTotal;
        engine.candRed[added] = static_cast<std::uint8_t>(qRed);
        engine.candGreen[added] = static_cast<std::uint8_t>(qGreen);
        engine.candBlue[added] = static_cast<std::uint8_t>(qBlue);
        engine.candCount[added] = 1;
        engine.heldRed = static_cast<std::uint32_t>(qRed);
        engine.heldGreen = static_cast<std::uint32_t>(qGreen);
        engine.heldBlue = static_cast<std::uint32_t>(qBlue);
        engine.candTotal = added + 1;
        return;
    }

    // The count holds at its top: one that wrapped to 0 would make the most
    // popular colour of a large picture the least popular.
    if (engine.candCount[best.index] != kCountLimit) ++engine.candCount[best.index];
    engine.heldRed = engine.candRed[best.index];
    engine.heldGreen = engine.candGreen[best.index];
    engine.heldBlue = engine.candBlue[best.index];
}

}  // namespace ham4q
