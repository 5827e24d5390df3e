// The nearest-colour table: for each colour of 4 bits per component, the
// Euclidean-nearest base colour and its sum of absolute differences.
#include <cmath>
#include <cstdlib>

#include "ham/colour_engine.h"
#include "plugin/export_state.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kNoDistance = 1024;  // above any distance that occurs

int Key(int red, int green, int blue) { return (red & 0xF0) * 16 + (green & 0xF0) + (blue >> 4); }

}  // namespace

std::int16_t IntHypot(std::int16_t a, std::int16_t b) {
    const double squares = double(a) * double(a) + double(b) * double(b);
    return static_cast<std::int16_t>(std::sqrt(squares));  // truncated toward zero
}

// The inner length is truncated before the outer one is taken.  Of equal
// distances the lower number wins; the distance handed on is the sum of
// absolute differences, which the encoder compares with its own cost.
std::int16_t FindNearestBase() {
    std::int16_t chosen = -1;
    std::int16_t nearest = static_cast<std::int16_t>(kNoDistance);
    int chosenSum = kNoDistance;
    for (int k = 0; k < kBaseColours; ++k) {
        const int dRed = std::abs(state.curRed - static_cast<std::int16_t>(state.paletteRed[k]));
        const int dGreen = std::abs(state.curGreen - static_cast<std::int16_t>(state.paletteGreen[k]));
        const int dBlue = std::abs(state.curBlue - static_cast<std::int16_t>(state.paletteBlue[k]));
        const std::int16_t d = IntHypot(IntHypot(static_cast<std::int16_t>(dRed), static_cast<std::int16_t>(dGreen)),
                                        static_cast<std::int16_t>(dBlue));
        if (d < nearest) {
            chosen = static_cast<std::int16_t>(k);
            nearest = d;
            chosenSum = dRed + dGreen + dBlue;
        }
    }
    state.nearestDist = static_cast<std::uint16_t>(chosenSum);
    return chosen;
}

void BuildNearestTable() {
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            for (int b = 0; b < 16; ++b) {
                state.curRed = static_cast<std::int16_t>(16 * r);
                state.curGreen = static_cast<std::int16_t>(16 * g);
                state.curBlue = static_cast<std::int16_t>(16 * b);
                const int key = r * 256 + g * 16 + b;
                state.nearestIndex[key] = static_cast<std::uint8_t>(FindNearestBase());
                state.nearestError[key] = state.nearestDist;
            }
        }
    }
}

std::uint16_t LookupNearest() {
    const int key = Key(state.curRed, state.curGreen, state.curBlue);
    state.nearestDist = state.nearestError[key];
    return state.nearestIndex[key];
}

}  // namespace ham4q
