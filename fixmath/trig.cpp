// The exported sine, cosine and arc tangent: the argument is reduced to
// one eighth of a turn, a short polynomial is evaluated with FRACMUL, and
// the result is folded back.  The path choice happens inside FRACMUL,
// FRACDIV and FRACSQRT.
#include <cstddef>
#include <span>

#include "fixmath/fixmath.h"

namespace {

constexpr uint32_t kQuarterPiStep = 0xC910;  // pi/4 in Fixed units
constexpr int32_t kHalfPi = 0x00019220;      // Fixed
constexpr int32_t kPi = 0x00032440;          // Fixed
constexpr int32_t kTanPiOver8 = 0x1A82799A;  // Fract
constexpr int32_t kAtanScale = 0x40000BE5;   // Fract
constexpr int32_t kFractOne = 0x40000000;

// Coefficients, Fract, highest power first.
constexpr int32_t kSineTable[] = {0x00171DBD, int32_t(0xFE5FE81C), 0x11110135, int32_t(0xAAAADA3E), 0x7FFFE836};
constexpr int32_t kCosineTable[] = {int32_t(0xFFFB6075), 0x006805E6,          int32_t(0xFA4FAB52),
                                    0x2AAA8AF3,          int32_t(0x80002F94), 0x40000000};
constexpr int32_t kAtanTable[] = {0x071C71C7, int32_t(0xF6DB6DB7), 0x0CCCCCCD, int32_t(0xEAAAAAAB), 0x40000000};

// Plain 32-bit sum, wrapping like the processor's addition.
int32_t AddWrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Horner's rule in x, each product truncated by FRACMUL.
int32_t EvaluatePolynomial(std::span<const int32_t> coefficients, int32_t x) {
    int32_t accumulator = coefficients[0];
    for (std::size_t i = 1; i < coefficients.size(); ++i)
        accumulator = AddWrapping(FRACMUL(accumulator, x), coefficients[i]);
    return accumulator;
}

uint32_t MagnitudeOf(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// sin of |angle| plus octantOffset eighths of a turn.
int32_t SineInOctants(int32_t angle, unsigned octantOffset) {
    uint32_t magnitude = MagnitudeOf(angle);
    uint32_t step = magnitude / kQuarterPiStep;
    uint32_t rest = magnitude % kQuarterPiStep;
    unsigned octant = (step + octantOffset) & 7;
    // Odd octants are measured back from the next multiple of pi/2.
    if (octant & 1) rest = kQuarterPiStep - rest;
    int32_t half = int32_t(rest << 13);  // half the reduced angle, as a Fract
    int32_t halfSquared = FRACMUL(half, half);
    int32_t value;
    if (octant == 1 || octant == 2 || octant == 5 || octant == 6)
        value = EvaluatePolynomial(kCosineTable, halfSquared);
    else
        value = FRACMUL(EvaluatePolynomial(kSineTable, halfSquared), half);
    return octant >= 4 ? -value : value;
}

}  // namespace

extern "C" {

// sin(-u) = sin(u + pi).
int32_t FRACSIN(int32_t x) { return SineInOctants(x, x < 0 ? 4 : 0); }

// cos(u) = sin(|u| + pi/2).
int32_t FRACCOS(int32_t x) { return SineInOctants(x, 2); }

int32_t FIXATAN2(int32_t x, int32_t y) {
    uint32_t ax = MagnitudeOf(x);
    uint32_t ay = MagnitudeOf(y);
    bool steep = ay > ax;
    int32_t ratio = steep ? FRACDIV(int32_t(ax), int32_t(ay)) : FRACDIV(int32_t(ay), int32_t(ax));
    // Above tan(pi/8) the series converges slowly: use the tangent of
    // half the angle, (sqrt(1 + r^2) - 1) / r, and double afterwards.
    bool halved = ratio > kTanPiOver8;
    if (halved) {
        int32_t root = FRACSQRT(AddWrapping(FRACMUL(ratio, ratio), kFractOne));
        ratio = FRACDIV(AddWrapping(root, -kFractOne), ratio);
    }
    int32_t series = EvaluatePolynomial(kAtanTable, FRACMUL(ratio, ratio));
    int32_t angle = FRACMUL(FRACMUL(series, ratio), kAtanScale);
    if (halved) angle = AddWrapping(angle, angle);
    int32_t theta = angle >> 14;  // Fract to Fixed
    if (steep) theta = kHalfPi - theta;
    if (x < 0) theta = kPi - theta;
    if (y < 0) theta = -theta;
    return theta;
}

}  // extern "C"
