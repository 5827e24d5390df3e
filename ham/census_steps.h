// The steps a census pixel shares between the counting row and the row
// tried against a fixed table: its limits, and the held colour following
// the pixel one component at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "ham/candidate_search.h"
#include "ham/colour_engine.h"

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

// Walks a census row of width above 0 as the display follows it: column
// 0 always takes a candidate (its held colour is not the row's), a later
// pixel only when it is out of reach.  take(qRed, qGreen, qBlue) leaves
// held at the colour taken, or returns false to stop the row there.  True
// when the row was walked to its end.
template <class Take>
inline bool WalkRow(const std::uint8_t* rgb, std::int32_t width, Held& held, Take&& take) {
    if (!take(rgb[0] & 0xF0, rgb[1] & 0xF0, rgb[2] & 0xF0)) return false;
    for (std::int32_t x = 1; x < width; ++x) {
        const std::uint8_t* pixel = rgb + 3 * x;
        const int qRed = pixel[0] & 0xF0;
        const int qGreen = pixel[1] & 0xF0;
        const int qBlue = pixel[2] & 0xF0;
        if (FollowWithinReach(held, qRed, qGreen, qBlue)) continue;
        if (!take(qRed, qGreen, qBlue)) return false;
    }
    return true;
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
