// The exported conversions between Fixed, Fract, Long, double and Comp.
#include "fixmath/cpu_path.h"
#include "fixmath/fixmath.h"
#include "fixmath/narrow_path.h"
#include "fixmath/wide_path.h"

namespace fm = ham4q::fixmath;

namespace {

constexpr int kLongFractionBits = 0;
constexpr int kFixedFractionBits = 16;
constexpr int kFractFractionBits = 30;

double ScaledToDouble(int32_t v, int fractionBits) {
    return fm::NarrowPathSelected() ? fm::narrow::ScaledToDouble(v, fractionBits)
                                    : fm::wide::ScaledToDouble(v, fractionBits);
}

int32_t DoubleToScaled(double x, int fractionBits) {
    return fm::NarrowPathSelected() ? fm::narrow::DoubleToScaled(x, fractionBits)
                                    : fm::wide::DoubleToScaled(x, fractionBits);
}

}  // namespace

extern "C" {

// Shifts up 14 bits but keeps the sign bit of x, so values outside -2 to 2 lose their upper bits
// without saturating: 1.0 (0x10000) gives 0x40000000, 2.0 gives 0.
int32_t FIX2FRAC(int32_t x) { return fm::NarrowPathSelected() ? fm::narrow::FixToFract(x) : fm::wide::FixToFract(x); }

// Shifts down 14 bits with sign extension, rounding toward minus infinity: -1 stays -1.
int32_t FRAC2FIX(int32_t x) { return fm::NarrowPathSelected() ? fm::narrow::FractToFix(x) : fm::wide::FractToFix(x); }

// The integer part rounded toward minus infinity: the high word.
int32_t FIX2LONG(int32_t x) { return x >> 16; }

// Wraps modulo 2^32 without saturating.
int32_t LONG2FIX(int32_t n) { return int32_t(uint32_t(n) << 16); }

double LONG2X(int32_t n) { return ScaledToDouble(n, kLongFractionBits); }
double FIX2X(int32_t x) { return ScaledToDouble(x, kFixedFractionBits); }
double FRAC2X(int32_t x) { return ScaledToDouble(x, kFractFractionBits); }

int32_t X2LONG(double x) { return DoubleToScaled(x, kLongFractionBits); }
int32_t X2FIX(double x) { return DoubleToScaled(x, kFixedFractionBits); }
int32_t X2FRAC(double x) { return DoubleToScaled(x, kFractFractionBits); }

// Truncates toward zero and saturates at the Comp limits; result must point to writable storage.
Comp *NUM2COMP(double x, Comp *result) {
    *result = fm::NarrowPathSelected() ? fm::narrow::DoubleToComp(x) : fm::wide::DoubleToComp(x);
    return result;
}

// Nearest integer, ties away from zero; 32767.5 and above clamp to 32767.
int16_t FIXROUND(int32_t x) {
    if (x >= 0x7FFF8000) return 32767;
    // Negative values add one less than half, because the shift rounds down: -0.5 is -0x8000, plus
    // 0x7FFF is -1, which shifts to -1.
    int64_t shifted = x >= 0 ? int64_t(x) + 0x8000 : int64_t(x) + 0x7FFF;
    return int16_t(shifted >> 16);
}

}  // extern "C"
