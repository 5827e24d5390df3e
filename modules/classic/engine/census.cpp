// The candidate census of the first pass: the table of candidate base
// colours, its seeds, and the simulation of the HAM display that decides
// which pixels need a base colour.
//
// The row census is CensusPixel with the held colour in locals, column 0
// taken out of the loop (it always searches, and the search sets all three
// held components), and the cached answer looked up in place while the
// cache is up to date.
#include "modules/classic/engine/census.h"

#include "modules/classic/engine/candidate_search.h"
#include "modules/classic/engine/census_steps.h"
#include "modules/classic/engine/memory_blocks.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kBlackSeedCount = 20000;
constexpr std::uint16_t kGreySeedCount = 15000;
constexpr int kQuantiseMask = 0xF0;

using census::Held;

inline CandidateMatch Search(ColourEngine& engine, int qRed, int qGreen, int qBlue) {
    const CandidateCache& cache = engine.candidateCache;
    if (engine.candidateSearch == CandidateSearch::cached && cache.through == engine.candTotal &&
        cache.table == engine.candRed) {
        const int row = qRed + (qGreen >> 4);
        const int b = qBlue >> 4;
        return {cache.index[row * 16 + b], static_cast<std::uint16_t>(cache.distance[row][b] * 16)};
    }
    return SearchCandidates(engine, qRed, qGreen, qBlue);
}

// A census pixel out of reach: search, then a new candidate or a count.
inline void TakeCandidate(ColourEngine& engine, int qRed, int qGreen, int qBlue, Held& held) {
    census::TakeCandidate(engine, Search(engine, qRed, qGreen, qBlue), qRed, qGreen, qBlue, held);
}

// What the row walk asks of the census that counts.
struct CountingCensus {
    ColourEngine& engine;

    bool Take(int qRed, int qGreen, int qBlue, Held& held) {
        TakeCandidate(engine, qRed, qGreen, qBlue, held);
        return true;
    }

    // Grainy rows look every pixel up in the cache, which has to
    // hold every candidate.
    bool ReadyForMasks() {
        if (engine.candidateSearch != CandidateSearch::cached) return false;
        (void)SearchCandidatesCached(engine, 0, 0, 0);
        return true;
    }

    // The count is stored for every pixel, one more only for a pixel out of
    // reach; a new candidate, rare on grain once the table has filled, is
    // the one branch, and is folded into the cache at once.
    bool TakeEither(int qRed, int qGreen, int qBlue, bool within, Held& held) {
        const CandidateCache& cache = engine.candidateCache;
        const int key = qRed << 4 | qGreen | qBlue >> 4;
        const std::uint16_t index = cache.index[key];
        const auto distance = static_cast<std::uint16_t>(cache.distance[key >> 4][key & 15] * 16);
        if (!within && distance > census::kNewCandidateDistance && engine.candTotal < kCandidateCapacity) {
            census::TakeCandidate(engine, {index, distance}, qRed, qGreen, qBlue, held);
            (void)SearchCandidatesCached(engine, 0, 0, 0);
            return true;
        }
        std::uint16_t& count = engine.candCount[index];
        count = static_cast<std::uint16_t>(count + (!within & (count != census::kCountLimit)));
        held = census::Either(within, held, {engine.candRed[index], engine.candGreen[index], engine.candBlue[index]});
        return true;
    }
};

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
    census::Held held{static_cast<std::int16_t>(engine.heldRed), static_cast<std::int16_t>(engine.heldGreen),
                      static_cast<std::int16_t>(engine.heldBlue)};
    // Column 0 always searches: its held colour is not the row's.
    if (!census::FollowWithinReach(held, qRed, qGreen, qBlue) || column == 0)
        census::TakeCandidate(engine, SearchCandidates(engine, qRed, qGreen, qBlue), qRed, qGreen, qBlue, held);
    engine.heldRed = static_cast<std::uint32_t>(held.red);
    engine.heldGreen = static_cast<std::uint32_t>(held.green);
    engine.heldBlue = static_cast<std::uint32_t>(held.blue);
}

void CensusRow(ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width) {
    if (width <= 0) return;
    Held held{};
    CountingCensus census{engine};
    census::WalkRow(rgb, width, held, census);
    engine.heldRed = static_cast<std::uint32_t>(held.red);
    engine.heldGreen = static_cast<std::uint32_t>(held.green);
    engine.heldBlue = static_cast<std::uint32_t>(held.blue);
}

}  // namespace ham4q
