/*
 * Multiplies signed 32-bit integers in 16-bit words. Both entry points take the signs off, sum the
 * partial products of the magnitudes and put the sign back last. One returns all 64 bits, the
 * other a 32-bit window placed by the fraction bits.
 */
#include <cstdint>

#include "fixmath/narrow_path.h"
#include "fixmath/word_chain.h"

namespace ham4q::fixmath::narrow {

namespace {

// |a| * |b| as four words from the four 16 x 16-bit partial products.
Words<4> MagnitudeProduct(const Words<2>& a, const Words<2>& b) {
    Words<4> sum = {};
    AddInto(sum, MultiplyWords(a[0], b[0]), 0);
    AddInto(sum, MultiplyWords(a[0], b[1]), 1);
    AddInto(sum, MultiplyWords(a[1], b[0]), 1);
    AddInto(sum, MultiplyWords(a[1], b[1]), 2);
    return sum;
}

}  // namespace

Comp LongProduct(std::int32_t a, std::int32_t b) {
    bool negativeA, negativeB;
    Words<2> magnitudeA = MagnitudeOf(a, negativeA);
    Words<2> magnitudeB = MagnitudeOf(b, negativeB);
    Words<4> product = MagnitudeProduct(magnitudeA, magnitudeB);
    // Negated as one 64-bit chain before the split, so -1 * 1 gives a high half of -1 and a low
    // half of 0xFFFFFFFF.
    if (negativeA != negativeB) Negate(product);
    return {std::int32_t(JoinLong(product[2], product[3])), JoinLong(product[0], product[1])};
}

std::int32_t ScaledProduct(std::int32_t a, std::int32_t b, int fractionBits) {
    bool negativeA, negativeB;
    Words<2> magnitudeA = MagnitudeOf(a, negativeA);
    Words<2> magnitudeB = MagnitudeOf(b, negativeB);
    Words<4> product = MagnitudeProduct(magnitudeA, magnitudeB);
    Words<2> magnitude;
    if (fractionBits == 16) {
        magnitude = {product[1], product[2]};  // bits 16-47
    } else {
        Words<3> upper = {product[1], product[2], product[3]};  // bits 16-63
        ShiftLeft(upper, unsigned(32 - fractionBits));
        magnitude = {upper[1], upper[2]};  // bits 30-61
    }
    // A product truncated to zero must leave here, or the sign bit set below would turn it into
    // INT32_MIN.
    if (IsZero(magnitude)) return 0;
    magnitude[1] &= Word(~kTopBit);
    if (negativeA != negativeB) {
        Negate(magnitude);
        // Negation leaves bit 31 clear when the low 31 bits are zero, as for a quotient of -2^31,
        // so the sign is set explicitly.
        magnitude[1] |= kTopBit;
    }
    return std::int32_t(JoinLong(magnitude));
}

}  // namespace ham4q::fixmath::narrow
