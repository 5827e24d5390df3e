// The narrow path: sign and magnitude, multi-word values as chains of
// 16-bit words (see word_chain.h).
#pragma once

#include <cstdint>

#include "fixmath/fixmath.h"

namespace ham4q::fixmath::narrow {

std::int32_t FixToFract(std::int32_t x);
std::int32_t FractToFix(std::int32_t x);
// v * 2^-fractionBits as a double, exactly.
double ScaledToDouble(std::int32_t v, int fractionBits);
// x * 2^fractionBits truncated toward zero, saturated.
std::int32_t DoubleToScaled(double x, int fractionBits);
Comp DoubleToComp(double x);

Comp LongProduct(std::int32_t a, std::int32_t b);
// a * b / 2^fractionBits, truncated, keeping the product's sign.
std::int32_t ScaledProduct(std::int32_t a, std::int32_t b, int fractionBits);
// a * 2^fractionBits / b, truncated, saturated.
std::int32_t ScaledQuotient(std::int32_t a, std::int32_t b, int fractionBits);
std::int32_t ShortRatio(std::int16_t n, std::int16_t d);

std::uint64_t SumOfSquares(std::int32_t a, std::int32_t b);
std::uint32_t Sqrt64(std::uint64_t x);

}  // namespace ham4q::fixmath::narrow
