// The census a row at a time: CensusPixel with the held colour in locals,
// column 0 taken out of the loop (it always searches, and the search sets
// all three held components), and the cached answer looked up in place
// while the cache is up to date.

#include "ham/census_steps.h"
#include "ham/row_steps.h"

namespace ham4q {
namespace {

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

}  // namespace

void CensusRow(ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width) {
    if (width <= 0) return;
    Held held{};
    TakeCandidate(engine, rgb[0] & 0xF0, rgb[1] & 0xF0, rgb[2] & 0xF0, held);
    for (std::int32_t x = 1; x < width; ++x) {
        const std::uint8_t* pixel = rgb + 3 * x;
        const int qRed = pixel[0] & 0xF0;
        const int qGreen = pixel[1] & 0xF0;
        const int qBlue = pixel[2] & 0xF0;
        if (census::FollowWithinReach(held, qRed, qGreen, qBlue)) continue;
        TakeCandidate(engine, qRed, qGreen, qBlue, held);
    }
    engine.heldRed = static_cast<std::uint32_t>(held.red);
    engine.heldGreen = static_cast<std::uint32_t>(held.green);
    engine.heldBlue = static_cast<std::uint32_t>(held.blue);
}

}  // namespace ham4q
