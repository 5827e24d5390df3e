#include <cstdint>

#include "fixmath/wide_path.h"

namespace ham4q::fixmath::wide {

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

}  // namespace ham4q::fixmath::wide
