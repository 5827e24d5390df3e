/*
 * Converts between Fixed, Fract, double and Comp with integer operations alone. Doubles are taken
 * apart and assembled through their bit pattern, and range checks compare the exponent field, so
 * no floating-point rounding takes part. The exported conversions come here when the wide path is
 * selected, and the results must match the narrow path bit for bit.
 */
#include <bit>
#include <cstdint>

#include "fixmath/double_fields.h"
#include "fixmath/wide_path.h"

namespace ham4q::fixmath::wide {

// The shift brings bit 17 of x into bit 31, where the sign of x replaces it; 0x00018000 (1.5)
// gives 0x60000000.
std::int32_t FixToFract(std::int32_t x) {
    std::uint32_t bits = std::uint32_t(x);
    return std::int32_t((bits << 14 & 0x7FFFFFFFu) | (bits & 0x80000000u));
}

std::int32_t FractToFix(std::int32_t x) { return x >> 14; }

double ScaledToDouble(std::int32_t v, int fractionBits) {
    // Zero has no leading one to normalise on, so the steps below cannot encode it.
    if (v == 0) return 0.0;
    std::uint64_t sign = v < 0 ? 1ull << 63 : 0;
    std::uint32_t magnitude = v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v);
    int top = 31 - std::countl_zero(magnitude);
    // For 0x18000 with 16 fraction bits top is 16, the exponent field 1023 and the fraction 2^51,
    // which is 1.5.
    std::uint64_t exponent = std::uint64_t(kExponentBias + top - fractionBits);
    // The bits below the leading one, left-aligned in the fraction field.
    std::uint64_t fraction = (std::uint64_t(magnitude) << (kFractionBits - top)) & ((1ull << 52) - 1);
    return std::bit_cast<double>(sign | exponent << 52 | fraction);
}

std::int32_t DoubleToScaled(double x, int fractionBits) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    bool negative = bits >> 63;
    // Adding to the exponent field scales x by 2^fractionBits without rounding. Zero and
    // subnormals have field 0 and so return 0 below.
    int exponent = int(bits >> 52 & 0x7FF) + fractionBits;
    if (exponent < kExponentBias) return 0;
    if (exponent >= kLongSaturationExponent) return negative ? INT32_MIN : INT32_MAX;
    int shift = exponent - kExponentBias;
    // The top 32 fraction bits behind a leading one, shifted by 0 to 30.
    std::uint64_t top = (bits >> 20) & 0xFFFFFFFFu;
    // For 1.5 with 16 fraction bits, 0x180000000 << 16 >> 32 gives 0x18000. The largest shift, 30,
    // still fits in 64 bits.
    std::uint32_t magnitude = std::uint32_t(((1ull << 32 | top) << shift) >> 32);
    return negative ? std::int32_t(0u - magnitude) : std::int32_t(magnitude);
}

Comp DoubleToComp(double x) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    bool negative = bits >> 63;
    int exponent = int(bits >> 52 & 0x7FF);
    if (exponent < kExponentBias) return {0, 0};
    // Infinities and NaNs also end here and clamp by their sign bit; -2^63 itself comes out exact
    // as kCompMin.
    if (exponent >= kCompSaturationExponent) return negative ? kCompMin : kCompMax;
    int shift = exponent - kExponentBias;
    std::uint64_t mantissa = (bits & ((1ull << 52) - 1)) | 1ull << 52;
    // At shift 52 the mantissa is already the integer. Below that the right shift drops the
    // fraction before the sign is applied, so -2.5 gives -2.
    std::uint64_t magnitude =
        shift >= kFractionBits ? mantissa << (shift - kFractionBits) : mantissa >> (kFractionBits - shift);
    if (negative) magnitude = 0 - magnitude;
    return {std::int32_t(magnitude >> 32), std::uint32_t(magnitude)};
}

}  // namespace ham4q::fixmath::wide
