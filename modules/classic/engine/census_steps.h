// The steps a census pixel shares between the counting row and the row
// tried against a fixed table: its limits, and the held colour following
// the pixel one component at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "modules/classic/engine/candidate_search.h"
#include "modules/classic/engine/colour_engine.h"

namespace ham4q::census {

constexpr int kReachLimit = 16;
constexpr int kNewCandidateDistance = 32;
constexpr std::uint16_t kCountLimit = 65535;

struct Held {
    int red, green, blue;
};

// Modifies the held colour towards the quantised pixel as a HAM code would
// and tells whether what is left is within reach (green's difference does
// not weigh in; blue's counts twice).  Each test sees what the tests
// before it left.
inline bool FollowWithinReach(Held& held, int qRed, int qGreen, int qBlue) {
    int dRed = std::abs(qRed - held.red);
    int dGreen = std::abs(qGreen - held.green);
    int dBlue = std::abs(qBlue - held.blue);
    if (dGreen < dRed && dBlue < dRed) {
        held.red = qRed;
        dRed = 0;
    }
    if (dGreen > dRed && dBlue < dGreen) {
        held.green = qGreen;
        dGreen = 0;
    }
    if (dBlue > dGreen && dBlue > dRed) {
        held.blue = qBlue;
        dBlue = 0;
    }
    return dRed + 2 * dBlue <= kReachLimit;
}

// FollowWithinReach with the tests as masks instead of branches: on grain
// which component differs most changes from pixel to pixel, and the
// mispredictions cost more than the longer chain from one pixel's held
// colour to the next.
inline bool FollowWithinReachMasked(Held& held, int qRed, int qGreen, int qBlue) {
    int dRed = std::abs(qRed - held.red);
    int dGreen = std::abs(qGreen - held.green);
    int dBlue = std::abs(qBlue - held.blue);
    const int modifyRed = -static_cast<int>((dGreen < dRed) & (dBlue < dRed));
    held.red ^= (held.red ^ qRed) & modifyRed;
    dRed &= ~modifyRed;
    const int modifyGreen = -static_cast<int>((dGreen > dRed) & (dBlue < dGreen));
    held.green ^= (held.green ^ qGreen) & modifyGreen;
    dGreen &= ~modifyGreen;
    const int modifyBlue = -static_cast<int>((dBlue > dGreen) & (dBlue > dRed));
    held.blue ^= (held.blue ^ qBlue) & modifyBlue;
    dBlue &= ~modifyBlue;
    return dRed + 2 * dBlue <= kReachLimit;
}

// The held colour `within ? followed : candidate`, chosen without a branch.
inline Held Either(bool within, const Held& followed, const Held& candidate) {
    const int keep = -static_cast<int>(within);
    return {(followed.red & keep) | (candidate.red & ~keep), (followed.green & keep) | (candidate.green & ~keep),
            (followed.blue & keep) | (candidate.blue & ~keep)};
}

// A pixel that jumps from its left neighbour by more than one quantised
// level in some component: grain, where a smooth ramp moves a level at a
// time.
inline bool Jumps(const std::uint8_t* pixel) {
    const int dRed = std::abs((pixel[0] & 0xF0) - (pixel[-3] & 0xF0));
    const int dGreen = std::abs((pixel[1] & 0xF0) - (pixel[-2] & 0xF0));
    const int dBlue = std::abs((pixel[2] & 0xF0) - (pixel[-1] & 0xF0));
    return (dRed | dGreen | dBlue) > 16;
}

// A row of grain: of its first kSample pixels after column 0, half or
// more jump from their left neighbour.  The pixels alone decide, so a row
// is walked the same way whatever thread walks it; the pixels are the
// ones the walk reads next, already on their way into the cache.
constexpr std::int32_t kSample = 32;

inline bool GrainyRow(const std::uint8_t* rgb, std::int32_t width) {
    if (width <= 2 * kSample) return false;
    int jumps = 0;
    for (std::int32_t x = 1; x <= kSample; ++x) jumps += Jumps(rgb + 3 * x);
    return 2 * jumps >= kSample;
}

// The grainy row from column 1 on, kept out of line so that it leaves the
// smooth walk's registers alone.
template <class Census>
[[gnu::noinline]] bool WalkGrainyRow(const std::uint8_t* rgb, std::int32_t width, Held& held, Census& census) {
    for (std::int32_t x = 1; x < width; ++x) {
        const std::uint8_t* pixel = rgb + 3 * x;
        const int qRed = pixel[0] & 0xF0;
        const int qGreen = pixel[1] & 0xF0;
        const int qBlue = pixel[2] & 0xF0;
        const bool within = FollowWithinReachMasked(held, qRed, qGreen, qBlue);
        if (!census.TakeEither(qRed, qGreen, qBlue, within, held)) return false;
    }
    return true;
}

template <class Census>
inline bool WalkRow(const std::uint8_t* rgb, std::int32_t width, Held& walked, Census& census) {
    if (!census.Take(rgb[0] & 0xF0, rgb[1] & 0xF0, rgb[2] & 0xF0, walked)) return false;
    if (GrainyRow(rgb, width) && census.ReadyForMasks()) return WalkGrainyRow(rgb, width, walked, census);
    // A copy the grainy walk never sees stays in registers.
    Held held = walked;
    bool whole = true;
    for (std::int32_t x = 1; x < width; ++x) {
        const std::uint8_t* pixel = rgb + 3 * x;
        const int qRed = pixel[0] & 0xF0;
        const int qGreen = pixel[1] & 0xF0;
        const int qBlue = pixel[2] & 0xF0;
        if (FollowWithinReach(held, qRed, qGreen, qBlue)) continue;
        if (!census.Take(qRed, qGreen, qBlue, held)) {
            whole = false;
            break;
        }
    }
    walked = held;
    return whole;
}

// What a pixel out of reach does with the best candidate for it: adds the
// pixel's colour as a new candidate when none is near and there is room,
// otherwise counts one more for the best, which the held colour becomes.
// The count holds at its top: one that wrapped to 0 would make the most
// popular colour of a large picture the least popular.
inline void TakeCandidate(ColourEngine& engine, CandidateMatch best, int qRed, int qGreen, int qBlue, Held& held) {
    if (best.distance > kNewCandidateDistance && engine.candTotal < kCandidateCapacity) {
        const std::uint32_t added = engine.candTotal;
        engine.candRed[added] = static_cast<std::uint8_t>(qRed);
        engine.candGreen[added] = static_cast<std::uint8_t>(qGreen);
        engine.candBlue[added] = static_cast<std::uint8_t>(qBlue);
        engine.candCount[added] = 1;
        engine.candTotal = added + 1;
        held = {qRed, qGreen, qBlue};
        return;
    }
    if (engine.candCount[best.index] != kCountLimit) ++engine.candCount[best.index];
    held = {engine.candRed[best.index], engine.candGreen[best.index], engine.candBlue[best.index]};
}

}  // namespace ham4q::census
