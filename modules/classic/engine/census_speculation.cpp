// A census row tried against a fixed table: CensusRow's steps with the
// search as one lookup in the ready cache, recording the answers instead
// of counting them.
#include "modules/classic/engine/census_speculation.h"

#include <algorithm>
#include <array>

#include "modules/classic/engine/candidate_search.h"
#include "modules/classic/engine/census_steps.h"

namespace ham4q {
namespace {

using census::Held;
using census::kCountLimit;
using census::kNewCandidateDistance;

int KeyOf(int qRed, int qGreen, int qBlue) { return qRed << 4 | qGreen | qBlue >> 4; }

// The cached answer for a quantised colour; the cache holds every candidate.
inline CandidateMatch Lookup(const CandidateCache& cache, int key) {
    return {cache.index[key], static_cast<std::uint16_t>(cache.distance[key >> 4][key & 15] * 16)};
}

// What the row walk asks of the census tried against the fixed table: the
// answers are recorded, in place, for the pixels that took a candidate;
// false when a pixel needs a new candidate.
struct TrialCensus {
    const ColourEngine& engine;
    std::uint32_t* answers;  // room for the row's width
    std::size_t taken = 0;

    bool Take(int qRed, int qGreen, int qBlue, Held& held) {
        const int key = KeyOf(qRed, qGreen, qBlue);
        const CandidateMatch best = Lookup(engine.candidateCache, key);
        if (best.distance > kNewCandidateDistance && engine.candTotal < kCandidateCapacity) return false;
        answers[taken++] = static_cast<std::uint32_t>(key) << 16 | best.index;
        held = {engine.candRed[best.index], engine.candGreen[best.index], engine.candBlue[best.index]};
        return true;
    }

    static bool ReadyForMasks() { return true; }

    bool TakeEither(int qRed, int qGreen, int qBlue, bool within, Held& held) {
        const int key = KeyOf(qRed, qGreen, qBlue);
        const CandidateMatch best = Lookup(engine.candidateCache, key);
        if (!within && best.distance > kNewCandidateDistance && engine.candTotal < kCandidateCapacity) return false;
        answers[taken] = static_cast<std::uint32_t>(key) << 16 | best.index;
        taken += !within;
        held = census::Either(within, held,
                              {engine.candRed[best.index], engine.candGreen[best.index], engine.candBlue[best.index]});
        return true;
    }
};

// The row's answers counted per candidate, so that taking the row adds
// each candidate's count once: the same as a capped increment per pixel,
// min(limit, count + n), without the chain of increments of one counter.
void TallyAnswers(TriedCensusRow& row) {
    std::array<std::uint16_t, kCandidateSlots> counts{};
    row.tally.clear();
    for (const std::uint32_t answer : row.answers)
        if (counts[answer & 0xFFFF]++ == 0) row.tally.push_back(answer & 0xFFFF);
    for (std::uint32_t& entry : row.tally) entry = entry << 16 | counts[entry];
}

}  // namespace

void ReadyCandidatesForTrial(ColourEngine& engine) {
    // A search folds whatever candidates the cache lacks.
    (void)SearchCandidatesCached(engine, 0, 0, 0);
}

void TryCensusRow(const ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width, TriedCensusRow& row) {
    row.answers.clear();
    row.needsNewCandidate = width <= 0;  // nothing to try: CensusRow leaves all as it is
    if (width <= 0) return;
    row.answers.resize(static_cast<std::size_t>(width));
    Held held{};
    TrialCensus census{engine, row.answers.data()};
    const bool walked = census::WalkRow(rgb, width, held, census);
    row.answers.resize(census.taken);
    if (!walked) {
        row.needsNewCandidate = true;
        return;
    }
    row.heldRed = static_cast<std::uint32_t>(held.red);
    row.heldGreen = static_cast<std::uint32_t>(held.green);
    row.heldBlue = static_cast<std::uint32_t>(held.blue);
    row.candidatesAtTrial = engine.candTotal;
    TallyAnswers(row);
}

bool TakeTriedCensusRow(ColourEngine& engine, const TriedCensusRow& row) {
    if (row.needsNewCandidate) return false;
    ReadyCandidatesForTrial(engine);
    // Candidates only get added, so distances only shrink: a row that
    // needed none still needs none, and with the same answers it holds the
    // same colours all along.  A table of the same size is the one tried.
    if (engine.candTotal != row.candidatesAtTrial) {
        const CandidateCache& cache = engine.candidateCache;
        for (const std::uint32_t answer : row.answers)
            if (cache.index[answer >> 16] != (answer & 0xFFFF)) return false;
    }
    for (const std::uint32_t entry : row.tally) {
        std::uint16_t& count = engine.candCount[entry >> 16];
        count = static_cast<std::uint16_t>(std::min<std::uint32_t>(kCountLimit, count + (entry & 0xFFFF)));
    }
    engine.heldRed = row.heldRed;
    engine.heldGreen = row.heldGreen;
    engine.heldBlue = row.heldBlue;
    return true;
}

}  // namespace ham4q
