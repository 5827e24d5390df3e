// The nearest-colour table: for each colour of 4 bits per component, the
// Euclidean-nearest base colour and its sum of absolute differences.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "modules/classic/engine/nearest_table.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kNoDistance = 1024;  // above any distance that occurs

int Key(Pixel pixel) { return (pixel.red & 0xF0) * 16 + (pixel.green & 0xF0) + (pixel.blue >> 4); }

// The largest n with n * n <= value.  The square root in double precision
// is correctly rounded, and the root of an integer below 2^31 that is not
// a square lies further from the next integer than its rounding error, so
// truncating it is exact; one square-root instruction replaces a loop of
// sixteen steps.
std::uint32_t IntSqrt(std::uint32_t value) { return static_cast<std::uint32_t>(std::sqrt(double(value))); }

bool LevelsAtMost255(const ColourEngine& engine) {
    for (int k = 0; k < kBaseColours; ++k)
        if (engine.paletteRed[k] > 255 || engine.paletteGreen[k] > 255 || engine.paletteBlue[k] > 255) return false;
    return true;
}

bool LevelsAreNibbles(const ColourEngine& engine) {
    for (int k = 0; k < kBaseColours; ++k)
        for (std::uint16_t level : {engine.paletteRed[k], engine.paletteGreen[k], engine.paletteBlue[k]})
            if (level > 240 || level % 16 != 0) return false;
    return true;
}

// FindNearestBase for the 16 blue levels of one red and green nibble,
// without floating point.  IntHypot truncates a square root that double
// precision gives exactly for these small integers, so it is the integer
// square root; and for an integer square root s of n, s < m exactly when
// n < m * m, so the comparison needs a root only when a colour wins.  The
// inner length does not depend on blue and is taken once per base colour.
void NearestForRedGreen(const ColourEngine& engine, int red, int green, NearestBase (&out)[16]) {
    int inner[kBaseColours];
    for (int k = 0; k < kBaseColours; ++k) {
        const int dRed = std::abs(red - engine.paletteRed[k]);
        const int dGreen = std::abs(green - engine.paletteGreen[k]);
        inner[k] = static_cast<int>(IntSqrt(static_cast<std::uint32_t>(dRed * dRed + dGreen * dGreen)));
    }
    for (int b = 0; b < 16; ++b) {
        const int blue = 16 * b;
        int chosen = -1;
        int nearest = kNoDistance;
        for (int k = 0; k < kBaseColours; ++k) {
            const int dBlue = std::abs(blue - engine.paletteBlue[k]);
            const int squares = inner[k] * inner[k] + dBlue * dBlue;
            if (squares < nearest * nearest) {
                chosen = k;
                nearest = static_cast<int>(IntSqrt(static_cast<std::uint32_t>(squares)));
            }
        }
        const int sum = std::abs(red - engine.paletteRed[chosen]) + std::abs(green - engine.paletteGreen[chosen]) +
                        std::abs(blue - engine.paletteBlue[chosen]);
        out[b] = {static_cast<std::int16_t>(chosen), static_cast<std::uint16_t>(sum)};
    }
}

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

// Levels above 255 (never made by the palette selection) take the
// reference search itself.
void BuildNearestTable(ColourEngine& engine) {
    const bool small = LevelsAtMost255(engine);
    engine.nearestPackedColours = LevelsAreNibbles(engine);
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            NearestBase found[16];
            if (small) {
                NearestForRedGreen(engine, 16 * r, 16 * g, found);
            } else {
                for (int b = 0; b < 16; ++b)
                    found[b] =
                        FindNearestBase(engine, {static_cast<std::int16_t>(16 * r), static_cast<std::int16_t>(16 * g),
                                                 static_cast<std::int16_t>(16 * b)});
            }
            for (int b = 0; b < 16; ++b) {
                const int key = r * 256 + g * 16 + b;
                const int k = found[b].index;
                engine.nearestIndex[key] = static_cast<std::uint8_t>(k);
                engine.nearestError[key] = found[b].distance;
                engine.nearestPacked[key] = found[b].distance | static_cast<std::uint32_t>(k) << 16 |
                                            static_cast<std::uint32_t>(engine.paletteRed[k] >> 4 & 15) << 20 |
                                            static_cast<std::uint32_t>(engine.paletteGreen[k] >> 4 & 15) << 24 |
                                            static_cast<std::uint32_t>(engine.paletteBlue[k] >> 4 & 15) << 28;
            }
        }
    }
}

NearestBase LookupNearest(const ColourEngine& engine, Pixel pixel) {
    const int key = Key(pixel);
    return {engine.nearestIndex[key], engine.nearestError[key]};
}

}  // namespace ham4q
