#include <cstdint>

#include "fixmath/narrow_path.h"
#include "fixmath/word_chain.h"

namespace ham4q::fixmath::narrow {

namespace {

// One quotient digit of a divisor of two words (high word non-zero): the
// estimate from the remainder's leading words and the divisor's high word
// never falls short, but as the divisor is not normalised it may exceed
// the true digit by more than one; it is lowered, adding the divisor
// back, until the remainder is no longer negative.  remainder is left as
// remainder - digit * divisor.
Word LongDivisorDigit(Words<3>& remainder, const Words<2>& divisor) {
    Word digit = 0xFFFF;
    if (remainder[2] < divisor[1]) {
        Word ignored;
        DivideWords(remainder[2], remainder[1], divisor[1], digit, ignored);
    }
    Words<3> product = {};
    AddInto(product, MultiplyWords(digit, divisor[0]), 0);
    AddInto(product, MultiplyWords(digit, divisor[1]), 1);
    bool negative = SubtractFrom(remainder, product);
    while (negative) {
        --digit;
        negative = !AddInto(remainder, divisor);
    }
    return digit;
}

// The quotient floor(dividend / divisor) as two digits, high first; false
// when it is 2^31 or more.
bool QuotientDigits(const Words<4>& dividend, const Words<2>& divisor, Words<2>& quotient) {
    if (divisor[1] == 0) {
        Word single = divisor[0];
        if (dividend[3] != 0 || dividend[2] >= single) return false;
        Word remainder;
        DivideWords(dividend[2], dividend[1], single, quotient[1], remainder);
        if (quotient[1] >= kTopBit) return false;
        DivideWords(remainder, dividend[0], single, quotient[0], remainder);
        return true;
    }
    Words<3> remainder = {dividend[1], dividend[2], dividend[3]};
    quotient[1] = LongDivisorDigit(remainder, divisor);
    if (remainder[2] != 0 || quotient[1] >= kTopBit) return false;
    remainder = {dividend[0], remainder[0], remainder[1]};
    quotient[0] = LongDivisorDigit(remainder, divisor);
    return true;
}

}  // namespace

std::int32_t ScaledQuotient(std::int32_t a, std::int32_t b, int fractionBits) {
    if (b == 0) return a < 0 ? INT32_MIN : INT32_MAX;
    bool negativeA, negativeB;
    Words<2> magnitudeA = MagnitudeOf(a, negativeA);
    Words<2> magnitudeB = MagnitudeOf(b, negativeB);
    bool negative = negativeA != negativeB;
    // |a| << 16 by a word move, then the rest of the fraction bits.
    Words<4> dividend = {0, magnitudeA[0], magnitudeA[1], 0};
    ShiftLeft(dividend, unsigned(fractionBits - 16));
    Words<2> quotient;
    if (!QuotientDigits(dividend, magnitudeB, quotient)) return negative ? INT32_MIN : INT32_MAX;
    if (negative) Negate(quotient);
    return std::int32_t(JoinLong(quotient));
}

std::int32_t ShortRatio(std::int16_t n, std::int16_t d) {
    if (d == 0) return n < 0 ? INT32_MIN : INT32_MAX;
    bool negative = (n < 0) != (d < 0);
    Word numerator = n < 0 ? Word(-n) : Word(n);
    Word denominator = d < 0 ? Word(-d) : Word(d);
    Words<2> quotient;
    Word remainder;
    DivideWords(0, numerator, denominator, quotient[1], remainder);
    DivideWords(remainder, 0, denominator, quotient[0], remainder);
    if (negative) Negate(quotient);
    return std::int32_t(JoinLong(quotient));
}

}  // namespace ham4q::fixmath::narrow
