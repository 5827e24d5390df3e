// The exported multiplications, divisions and ratio.
#include "fixmath/cpu_path.h"
#include "fixmath/fixmath.h"
#include "fixmath/narrow_path.h"
#include "fixmath/wide_path.h"

namespace fm = ham4q::fixmath;

namespace {

constexpr int kFixedFractionBits = 16;
constexpr int kFractFractionBits = 30;

// An overflowing product keeps its sign but only the low 31 bits of the quotient: 256.0 * 256.0 in
// Fixed is 2^32 units and gives 0.
int32_t ScaledProduct(int32_t a, int32_t b, int fractionBits) {
    return fm::NarrowPathSelected() ? fm::narrow::ScaledProduct(a, b, fractionBits)
                                    : fm::wide::ScaledProduct(a, b, fractionBits);
}

// Division by zero and quotients of 2^31 or more saturate by sign, 0 / 0 giving INT32_MAX.
// fractionBits must be at least 16, since the narrow path shifts by fractionBits - 16.
int32_t ScaledQuotient(int32_t a, int32_t b, int fractionBits) {
    return fm::NarrowPathSelected() ? fm::narrow::ScaledQuotient(a, b, fractionBits)
                                    : fm::wide::ScaledQuotient(a, b, fractionBits);
}

}  // namespace

extern "C" {

// The largest product, -32768 * -32768 = 2^30, fits the result, so no path is chosen.
int32_t SHORTMUL(int16_t a, int16_t b) { return int32_t(a) * int32_t(b); }

void LONGMUL(int32_t a, int32_t b, Comp *result) {
    *result = fm::NarrowPathSelected() ? fm::narrow::LongProduct(a, b) : fm::wide::LongProduct(a, b);
}

int32_t FIXMUL(int32_t a, int32_t b) { return ScaledProduct(a, b, kFixedFractionBits); }
int32_t FRACMUL(int32_t a, int32_t b) { return ScaledProduct(a, b, kFractFractionBits); }

// The ratio as a Fixed, truncated toward zero: 1 / 2 gives 0x8000.
int32_t FIXRATIO(int16_t n, int16_t d) {
    return fm::NarrowPathSelected() ? fm::narrow::ShortRatio(n, d) : fm::wide::ShortRatio(n, d);
}

int32_t FIXDIV(int32_t a, int32_t b) { return ScaledQuotient(a, b, kFixedFractionBits); }
int32_t FRACDIV(int32_t a, int32_t b) { return ScaledQuotient(a, b, kFractFractionBits); }

}  // extern "C"
