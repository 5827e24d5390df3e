// The nearest-candidate search, plain and cached.
//
// The cache holds, for each of the 4096 quantised colours, the best
// candidate among the first `through` entries and its distance.  The
// table only ever grows by appending, so bringing it up to date means
// folding each new candidate into all 4096 answers: the new one replaces
// an answer only when it is strictly nearer, which keeps the lowest index
// among equal distances, exactly as the plain scan in index order does.
// A search is then a single lookup.  On a noisy picture with several
// hundred candidates that replaces a scan of the whole table for most
// pixels.
//
// Candidate levels and quantised levels are multiples of 16, so distances
// are kept in units of 16 (at most 45) in bytes.  The keys are laid out as
// 256 rows of the 16 blue levels for one red and green, one 16-byte vector
// per row: folding a candidate adds its blue distances to the row's red
// and green distance, compares and keeps the minimum, 16 keys at a time.
// The 16-bit indices change only where a row improves, which after the
// first few candidates is rare.
//
// The cache lives in the engine beside the table, like the nearest-colour
// table, not in a buffer of the export.
#include "modules/classic/engine/candidate_search.h"

#include <cstdlib>
#include <cstring>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

namespace {

using Lanes = CandidateCache::Lanes;

constexpr std::uint16_t kNoDistance = 1024;  // above any distance (at most 720)
constexpr std::uint8_t kNoDistanceUnits = kNoDistance / 16;

void ClearAnswers(ColourEngine& engine) {
    CandidateCache& cache = engine.candidateCache;
    for (Lanes& row : cache.distance)
        for (int b = 0; b < 16; ++b) row[b] = kNoDistanceUnits;
    std::memset(cache.index, 0, sizeof cache.index);
    cache.through = 0;
    cache.table = engine.candRed;
}

bool AnyLane(Lanes mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

void FoldCandidate(ColourEngine& engine, std::uint32_t candidate) {
    CandidateCache& cache = engine.candidateCache;
    const int red = engine.candRed[candidate] >> 4;
    const int green = engine.candGreen[candidate] >> 4;
    const int blue = engine.candBlue[candidate] >> 4;
    Lanes blueDistance;
    for (int b = 0; b < 16; ++b) blueDistance[b] = static_cast<std::uint8_t>(std::abs(b - blue));
    const auto index = static_cast<std::uint16_t>(candidate);

    for (int r = 0; r < 16; ++r) {
        const int redDistance = std::abs(r - red);
        for (int g = 0; g < 16; ++g) {
            const int row = r * 16 + g;
            const Lanes d = blueDistance + static_cast<std::uint8_t>(redDistance + std::abs(g - green));
            const Lanes nearer = reinterpret_cast<Lanes>(d < cache.distance[row]);
            if (!AnyLane(nearer)) continue;
            cache.distance[row] = (d & nearer) | (cache.distance[row] & ~nearer);
            for (int b = 0; b < 16; ++b)
                if (nearer[b]) cache.index[row * 16 + b] = index;
        }
    }
}

}  // namespace

CandidateMatch SearchCandidatesScalar(const ColourEngine& engine, int qRed, int qGreen, int qBlue) {
    CandidateMatch best{0, kNoDistance};
    for (std::uint32_t i = 0; i < engine.candTotal; ++i) {
        const int dist = std::abs(engine.candRed[i] - qRed) + std::abs(engine.candGreen[i] - qGreen) +
                         std::abs(engine.candBlue[i] - qBlue);
        if (dist < best.distance) {
            best.index = static_cast<std::uint16_t>(i);
            best.distance = static_cast<std::uint16_t>(dist);
        }
    }
    return best;
}

CandidateMatch SearchCandidatesCached(ColourEngine& engine, int qRed, int qGreen, int qBlue) {
    CandidateCache& cache = engine.candidateCache;
    // A different table, or one that shrank, cannot build on the answers held.
    if (cache.table != engine.candRed || engine.candTotal < cache.through) ClearAnswers(engine);
    while (cache.through < engine.candTotal) FoldCandidate(engine, cache.through++);
    const int row = qRed + (qGreen >> 4);
    const int b = qBlue >> 4;
    return {cache.index[row * 16 + b], static_cast<std::uint16_t>(cache.distance[row][b] * 16)};
}

CandidateMatch SearchCandidates(ColourEngine& engine, int qRed, int qGreen, int qBlue) {
    if (engine.candidateSearch == CandidateSearch::scalar) return SearchCandidatesScalar(engine, qRed, qGreen, qBlue);
    return SearchCandidatesCached(engine, qRed, qGreen, qBlue);
}

void ResetCandidateCache(ColourEngine& engine) { ClearAnswers(engine); }

}  // namespace ham4q
