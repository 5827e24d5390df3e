// The steps a census pixel shares between the counting row and the row
// tried against a fixed table: its limits, and the held colour following
// the pixel one component at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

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

}  // namespace ham4q::census
