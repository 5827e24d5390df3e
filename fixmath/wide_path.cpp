// The wide path: each routine in plain 32-bit and 64-bit arithmetic, with
// the operations the processor has.
#include "fixmath/wide_path.h"

#include <bit>
#include <cstdint>

#include "fixmath/double_fields.h"

namespace ham4q::fixmath::wide {

// Conversions between the fixed-point formats, double and Comp.

std::int32_t FixToFract(std::int32_t x) {
    std::uint32_t bits = std::uint32_t(x);
    return std::int32_t((bits << 14 & 0x7FFFFFFFu) | (bits & 0x80000000u));
}

std::int32_t FractToFix(std::int32_t x) { return x >> 14; }

double ScaledToDouble(std::int32_t v, int fractionBits) {
    if (v == 0) return 0.0;
    std::uint64_t sign = v < 0 ? 1ull << 63 : 0;
    std::uint32_t magnitude = v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v);
    int top = 31 - std::countl_zero(magnitude);
    std::uint64_t exponent = std::uint64_t(kExponentBias + top - fractionBits);
    // The bits below the leading one, left-aligned in the fraction field.
    std::uint64_t fraction = (std::uint64_t(magnitude) << (kFractionBits - top)) & ((1ull << 52) - 1);
    return std::bit_cast<double>(sign | exponent << 52 | fraction);
}

std::int32_t DoubleToScaled(double x, int fractionBits) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    bool negative = bits >> 63;
    int exponent = int(bits >> 52 & 0x7FF) + fractionBits;
    if (exponent < kExponentBias) return 0;
    if (exponent >= kLongSaturationExponent) return negative ? INT32_MIN : INT32_MAX;
    int shift = exponent - kExponentBias;
    // The top 32 fraction bits behind a leading one, shifted by 0 to 30.
    std::uint64_t top = (bits >> 20) & 0xFFFFFFFFu;
    std::uint32_t magnitude = std::uint32_t(((1ull << 32 | top) << shift) >> 32);
    return negative ? std::int32_t(0u - magnitude) : std::int32_t(magnitude);
}

Comp DoubleToComp(double x) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    bool negative = bits >> 63;
    int exponent = int(bits >> 52 & 0x7FF);
    if (exponent < kExponentBias) return {0, 0};
    if (exponent >= kCompSaturationExponent) return negative ? kCompMin : kCompMax;
    int shift = exponent - kExponentBias;
    std::uint64_t mantissa = (bits & ((1ull << 52) - 1)) | 1ull << 52;
    std::uint64_t magnitude =
        shift >= kFractionBits ? mantissa << (shift - kFractionBits) : mantissa >> (kFractionBits - shift);
    if (negative) magnitude = 0 - magnitude;
    return {std::int32_t(magnitude >> 32), std::uint32_t(magnitude)};
}

// Multiplication and division.

Comp LongProduct(std::int32_t a, std::int32_t b) {
    std::uint64_t product = std::uint64_t(std::int64_t(a) * b);
    return {std::int32_t(product >> 32), std::uint32_t(product)};
}

std::int32_t ScaledProduct(std::int32_t a, std::int32_t b, int fractionBits) {
    std::int64_t product = std::int64_t(a) * b;
    // Lifting a negative product by 2^k - 1 makes the arithmetic shift
    // truncate toward zero instead of toward minus infinity.
    if (product < 0) product += (std::int64_t(1) << fractionBits) - 1;
    std::int64_t quotient = product >> fractionBits;
    std::uint32_t low31 = std::uint32_t(quotient) & 0x7FFFFFFFu;
    return std::int32_t(low31 | (quotient < 0 ? 0x80000000u : 0u));
}

std::int32_t ScaledQuotient(std::int32_t a, std::int32_t b, int fractionBits) {
    if (b == 0) return a < 0 ? INT32_MIN : INT32_MAX;
    bool negative = (a < 0) != (b < 0);
    std::int32_t saturated = negative ? INT32_MIN : INT32_MAX;
    std::uint64_t dividend = std::uint64_t(a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a)) << fractionBits;
    std::uint32_t divisor = b < 0 ? 0u - std::uint32_t(b) : std::uint32_t(b);
    // A quotient of 2^32 or more would overflow the 64 / 32-bit division.
    if ((dividend >> 32) >= divisor) return saturated;
    std::uint64_t quotient = dividend / divisor;
    if (quotient >= 0x80000000u) return saturated;
    return negative ? -std::int32_t(quotient) : std::int32_t(quotient);
}

std::int32_t ShortRatio(std::int16_t n, std::int16_t d) {
    if (d == 0) return n < 0 ? INT32_MIN : INT32_MAX;
    // -32768 / -1 gives 2^31, which a hardware signed division would trap
    // on; here it wraps to 0x80000000, the narrow path's value.
    std::int64_t quotient = (std::int64_t(n) << 16) / d;
    return std::int32_t(std::uint32_t(quotient));
}

// Square roots.

std::uint64_t SumOfSquares(std::int32_t a, std::int32_t b) {
    std::uint64_t ma = a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a);
    std::uint64_t mb = b < 0 ? 0u - std::uint32_t(b) : std::uint32_t(b);
    return ma * ma + mb * mb;
}

std::uint32_t Sqrt64(std::uint64_t x) {
    if (x == 0) return 0;
    // Each leading zero byte of x holds four zero result bits.
    int bit = 31;
    while ((x >> 56) == 0) {
        x <<= 8;
        bit -= 4;
    }
    // remainder = floor((X - root^2) / 2^(bit+1)): first the bits of X
    // above those that the result bits still to come will consume.
    std::uint32_t remainder = std::uint32_t(x >> (63 - bit));
    x <<= bit + 1;
    std::uint32_t root = 0;
    for (; bit >= 1; --bit) {
        std::uint32_t trial = root + (1u << (bit - 1));
        if (remainder >= trial) {
            remainder -= trial;
            root += 1u << bit;
        }
        remainder = remainder << 1 | std::uint32_t(x >> 63);
        x <<= 1;
    }
    std::uint64_t last = std::uint64_t(remainder) << 1 | (x >> 63);
    if (last >= 2ull * root + 1) root += 1;
    return root;
}

}  // namespace ham4q::fixmath::wide
