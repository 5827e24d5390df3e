// Field positions of an IEEE binary64 value, shared by both paths.
#pragma once

#include <cstdint>

#include "fixmath/fixmath.h"

namespace ham4q::fixmath {

inline constexpr int kExponentBias = 1023;
inline constexpr int kFractionBits = 52;
// Exponent field from which a scaled 32-bit result saturates (2^31 units).
inline constexpr int kLongSaturationExponent = kExponentBias + 31;
// Exponent field from which a Comp saturates (2^63).
inline constexpr int kCompSaturationExponent = kExponentBias + 63;

inline constexpr Comp kCompMax = {0x7FFFFFFF, 0xFFFFFFFFu};
inline constexpr Comp kCompMin = {INT32_MIN, 0};

}  // namespace ham4q::fixmath
