// The nearest-colour table: for each colour of 4 bits per component, the
// Euclidean-nearest base colour and its sum of absolute differences.
#include <cmath>
#include <cstdlib>

#include "ham/colour_engine.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kNoDistance = 1024;  // above any distance that occurs

int Key(Pixel pixel) { return (pixel.red & 0xF0) * 16 + (pixel.green & 0xF0) + (pixel.blue >> 4); }

}  // namespace

std::int16_t IntHypot(std::int16_t a, std::int16_t b) {
    const double squares = double(a) * double(a) + double(b) * double(b);
    return static_cast<std::int16_t>(std::sqrt(squares));  // truncated toward zero
}

// The inner length is truncated before the outer one is taken.  Of equal
// distances the lower number wins; the distance handed on is the sum of
// absolute differences, which the encoder compares with its own cost.
NearestBase FindNearestBase(const ColourEngine& engine, Pixel pixel) {
    std::int16_t chosen = -1;
    std::int16_t nearest = static_cast<std::int16_t>(kNoDistance);
    int chosenSum = kNoDistance;
    for (int k = 0; k < kBaseColours; ++k) {
        const int dRed = std::abs(pixel.red - static_cast<std::int16_t>(engine.paletteRed[k]));
        const int dGreen = std::abs(pixel.green - static_cast<std::int16_t>(engine.paletteGreen[k]));
        const int dBlue = std::abs(pixel.blue - static_cast<std::int16_t>(engine.paletteBlue[k]));
        const std::int16_t d = IntHypot(IntHypot(static_cast<std::int16_t>(dRed), static_cast<std::int16_t>(dGreen)),
                                        static_cast<std::int16_t>(dBlue));
        if (d < nearest) {
            chosen = static_cast<std::int16_t>(k);
            nearest = d;
            chosenSum = dRed + dGreen + dBlue;
        }
    }
    return {chosen, static_cast<std::uint16_t>(chosenSum)};
}

void BuildNearestTable(ColourEngine& engine) {
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            for (int b = 0; b < 16; ++b) {
                const Pixel colour{static_cast<std::int16_t>(16 * r), static_cast<std::int16_t>(16 * g),
                                   static_cast<std::int16_t>(16 * b)};
                const NearestBase nearest = FindNearestBase(engine, colour);
                const int key = r * 256 + g * 16 + b;
                engine.nearestIndex[key] = static_cast<std::uint8_t>(nearest.index);
                engine.nearestError[key] = nearest.distance;
            }
        }
    }
}

NearestBase LookupNearest(const ColourEngine& engine, Pixel pixel) {
    const int key = Key(pixel);
    return {engine.nearestIndex[key], engine.nearestError[key]};
}

}  // namespace ham4q
