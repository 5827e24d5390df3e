// The nearest-candidate search, plain and cached.
//
// The cache holds, for each of the 4096 quantised colours, the best
// candidate among the first cacheThrough entries and its distance.  The
// table only ever grows by appending, so bringing it up to date means
// folding each new candidate into all 4096 answers: the new one replaces
// an answer only when it is strictly nearer, which keeps the lowest index
// among equal distances, exactly as the plain scan in index order does.
// Folding one candidate is one branch-free pass over 4096 16-bit lanes,
// which the compiler turns into vector instructions; a search is then a
// single lookup.  On a noisy picture with several hundred candidates that
// replaces a scan of the whole table for most pixels.
//
// The cache is static storage beside the table, like the nearest-colour
// table, not a buffer of the export.
#include "ham/candidate_search.h"

#include <array>
#include <cstdlib>

#include "plugin/export_state.h"

namespace ham4q {

namespace {

constexpr int kKeys = kNearestKeys;
constexpr std::uint16_t kNoDistance = 1024;  // above any distance (at most 720)

// The colour of every key, one column per component: key = r*256 + g*16 + b
// for the nibbles r, g, b, and the component levels are 16 times those.
struct KeyColours {
    alignas(64) std::int16_t red[kKeys];
    alignas(64) std::int16_t green[kKeys];
    alignas(64) std::int16_t blue[kKeys];
};

constexpr KeyColours MakeKeyColours() {
    KeyColours colours{};
    for (int key = 0; key < kKeys; ++key) {
        colours.red[key] = static_cast<std::int16_t>((key >> 8) * 16);
        colours.green[key] = static_cast<std::int16_t>(((key >> 4) & 15) * 16);
        colours.blue[key] = static_cast<std::int16_t>((key & 15) * 16);
    }
    return colours;
}

constexpr KeyColours keyColours = MakeKeyColours();

struct AnswerCache {
    alignas(64) std::int16_t distance[kKeys];
    alignas(64) std::int16_t index[kKeys];
    std::uint32_t through = 0;               // candidates folded in so far
    const std::uint8_t* table = nullptr;     // the candRed block they came from
};

AnswerCache cache;
CandidateSearch selectedSearch = CandidateSearch::cached;

void ClearAnswers() {
    for (int key = 0; key < kKeys; ++key) {
        cache.distance[key] = kNoDistance;
        cache.index[key] = 0;
    }
    cache.through = 0;
    cache.table = state.candRed;
}

void FoldCandidate(std::uint32_t candidate) {
    const std::int16_t red = state.candRed[candidate];
    const std::int16_t green = state.candGreen[candidate];
    const std::int16_t blue = state.candBlue[candidate];
    const auto index = static_cast<std::int16_t>(candidate);
    for (int key = 0; key < kKeys; ++key) {
        const auto d = static_cast<std::int16_t>(std::abs(keyColours.red[key] - red) +
                                                 std::abs(keyColours.green[key] - green) +
                                                 std::abs(keyColours.blue[key] - blue));
        const bool nearer = d < cache.distance[key];
        cache.distance[key] = nearer ? d : cache.distance[key];
        cache.index[key] = nearer ? index : cache.index[key];
    }
}

}  // namespace

CandidateMatch SearchCandidatesScalar(int qRed, int qGreen, int qBlue) {
    CandidateMatch best{0, kNoDistance};
    for (std::uint32_t i = 0; i < state.candTotal; ++i) {
        const int dist = std::abs(state.candRed[i] - qRed) + std::abs(state.candGreen[i] - qGreen) +
                         std::abs(state.candBlue[i] - qBlue);
        if (dist < best.distance) {
            best.index = static_cast<std::uint16_t>(i);
            best.distance = static_cast<std::uint16_t>(dist);
        }
    }
    return best;
}

CandidateMatch SearchCandidatesCached(int qRed, int qGreen, int qBlue) {
    // A different table, or one that shrank, cannot build on the answers held.
    if (cache.table != state.candRed || state.candTotal < cache.through) ClearAnswers();
    while (cache.through < state.candTotal) FoldCandidate(cache.through++);
    const int key = qRed * 16 + qGreen + (qBlue >> 4);
    return {static_cast<std::uint16_t>(cache.index[key]),
            static_cast<std::uint16_t>(cache.distance[key])};
}

CandidateMatch SearchCandidates(int qRed, int qGreen, int qBlue) {
    if (selectedSearch == CandidateSearch::scalar) return SearchCandidatesScalar(qRed, qGreen, qBlue);
    return SearchCandidatesCached(qRed, qGreen, qBlue);
}

void SelectCandidateSearch(CandidateSearch search) { selectedSearch = search; }

CandidateSearch SelectedCandidateSearch() { return selectedSearch; }

void ResetCandidateCache() { ClearAnswers(); }

}  // namespace ham4q
