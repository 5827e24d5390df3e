#include <cstdint>

#include "fixmath/double_fields.h"
#include "fixmath/narrow_double_words.h"
#include "fixmath/narrow_path.h"
#include "fixmath/word_chain.h"

namespace ham4q::fixmath::narrow {

std::int32_t FixToFract(std::int32_t x) {
    Words<2> value = SplitLong(std::uint32_t(x));
    // x << 16 as three words, back by two bits: x << 14.
    Words<3> shifted = {0, value[0], value[1]};
    ShiftRight(shifted, 2);
    Word high = Word((shifted[1] & ~kTopBit) | (value[1] & kTopBit));
    return std::int32_t(JoinLong(shifted[0], high));
}

std::int32_t FractToFix(std::int32_t x) {
    Words<2> value = SplitLong(std::uint32_t(x));
    Word extension = (value[1] & kTopBit) ? 0xFFFF : 0;
    // Sign-extended to three words, two bits up, then one word down.
    Words<3> shifted = {value[0], value[1], extension};
    ShiftLeft(shifted, 2);
    return std::int32_t(JoinLong(shifted[1], shifted[2]));
}

double ScaledToDouble(std::int32_t v, int fractionBits) {
    if (v == 0) return 0.0;
    bool negative;
    Words<2> magnitude = MagnitudeOf(v, negative);
    // Normalise the magnitude to the top of a four-word chain, counting
    // the position of its leading one.
    Words<4> fraction = {0, 0, magnitude[0], magnitude[1]};
    int top = 31;
    while (fraction[3] == 0) {
        ShiftLeft(fraction, 16);
        top -= 16;
    }
    if ((fraction[3] & 0xFF00) == 0) {
        ShiftLeft(fraction, 8);
        top -= 8;
    }
    while (!(fraction[3] & kTopBit)) {
        ShiftLeftBit(fraction);
        --top;
    }
    ShiftLeftBit(fraction);  // the leading one is implicit
    ShiftRight(fraction, 12);
    Word exponent = Word(kExponentBias + top - fractionBits);
    fraction[3] = Word(fraction[3] | exponent << 4 | (negative ? kTopBit : 0));
    return DoubleOfWords(fraction);
}

std::int32_t DoubleToScaled(double x, int fractionBits) {
    Words<4> w = WordsOfDouble(x);
    bool negative = SignBit(w);
    int exponent = ExponentField(w) + fractionBits;
    if (exponent < kExponentBias) return 0;
    if (exponent >= kLongSaturationExponent) return negative ? INT32_MIN : INT32_MAX;
    // Fraction bits 20-51 in two words, behind a word holding the leading
    // one, shifted up by 0 to 30; the magnitude is the upper two words.
    Words<3> top = {w[1], w[2], Word(w[3] & 0x000F)};
    ShiftRight(top, 4);
    Words<4> magnitude = {top[0], top[1], 1, 0};
    ShiftLeft(magnitude, unsigned(exponent - kExponentBias));
    Words<2> result = {magnitude[2], magnitude[3]};
    if (negative) Negate(result);
    return std::int32_t(JoinLong(result));
}

Comp DoubleToComp(double x) {
    Words<4> w = WordsOfDouble(x);
    bool negative = SignBit(w);
    int exponent = ExponentField(w);
    if (exponent < kExponentBias) return {0, 0};
    if (exponent >= kCompSaturationExponent) return negative ? kCompMin : kCompMax;
    int shift = exponent - kExponentBias;
    Words<4> magnitude = {w[0], w[1], w[2], Word((w[3] & 0x000F) | 0x0010)};
    if (shift >= kFractionBits)
        ShiftLeft(magnitude, unsigned(shift - kFractionBits));
    else
        ShiftRight(magnitude, unsigned(kFractionBits - shift));
    if (negative) Negate(magnitude);
    return {std::int32_t(JoinLong(magnitude[2], magnitude[3])), JoinLong(magnitude[0], magnitude[1])};
}

}  // namespace ham4q::fixmath::narrow
