// Byte layouts of the Comp results, special doubles, division by large
// divisors and the square root near its limit, on both paths.
#include <array>
#include <cstring>
#include <limits>

#include "fixmath_values.h"

namespace fixmath_test {
namespace {

using Bytes = std::array<uint8_t, 8>;

// Copies the raw storage, so the tests see the order of the two halves and of the bytes in each,
// which comparing fields would hide. It relies on Comp filling exactly the eight bytes of the
// array.
Bytes BytesOf(const Comp& c) {
    Bytes bytes;
    std::memcpy(bytes.data(), &c, sizeof c);
    return bytes;
}

// Lists the bytes in memory order, so each half reads lowest byte first. substr(2) drops the two
// leading characters of the text Hex returns.
std::string Text(const Bytes& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += Hex(b).substr(2) + " ";
    return text;
}

// Adds nothing to BothPaths but a suite name. The test bodies never choose a path themselves, so
// they depend on the base for it.
class FixmathEdgeCases : public BothPaths {};
INSTANTIATE_ON_BOTH_PATHS(FixmathEdgeCases);

TEST_P(FixmathEdgeCases, Num2CompStoresHighHalfFirst) {
    // Each half is stored lowest byte first. For 0x43B0000000000100 the exponent field 0x43B is
    // 1083, less 1023 gives 60, so the 52-bit fraction moves up by 8 and its 0x100 becomes
    // 0x10000: high 0x10000000, low 0x00010000. A negative result is the two's complement of all
    // 64 bits, hence -2 with a high half of all ones.
    const struct {
        uint64_t argument;
        Bytes expected;
    } cases[] = {
        {0x43E0000000000000, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},  // 2^63 saturates
        {0xC3E0000000000000, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},  // -2^63 exact
        {0xBFF0000000000000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // -1.0
        {0x41F0000000000000, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 2^32
        {0xC004000000000000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},  // -2.5 truncates to -2
        {0x43B0000000000100, {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00}},  // 2^60 + 2^16, shifted up
        {0x3FEFFFFFFFFFFFFF, {0, 0, 0, 0, 0, 0, 0, 0}},                          // just below 1.0
        {0x8000000000000001, {0, 0, 0, 0, 0, 0, 0, 0}},                          // negative denormal
        {0xFFF8000000000000, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},  // negative NaN
        {0x7FF0000000000000, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},  // +infinity
    };
    for (const auto& c : cases) {
        // The filler differs from every expected half, so a half that NUM2COMP fails to write
        // shows up even where zero is expected.
        Comp result{0x5A5A5A5A, 0x5A5A5A5A};
        Comp* returned = NUM2COMP(DoubleOf(c.argument), &result);
        EXPECT_EQ(returned, &result) << "NUM2COMP returns the pointer it was given";
        EXPECT_EQ(BytesOf(result), c.expected) << "NUM2COMP(" << Hex(c.argument) << "): expected " << Text(c.expected)
                                               << ", got " << Text(BytesOf(result));
    }
}

TEST_P(FixmathEdgeCases, LongMulStoresExactProductHighHalfFirst) {
    // A product of two 32-bit values always fits in 64 bits, so no row saturates. The negated
    // factor gives the 64-bit two's complement of the row before: high 0x00B00EA4 becomes
    // 0xFF4FF15B and low 0xE242D208 becomes 0x1DBD2DF8.
    const struct {
        int32_t a, b;
        Bytes expected;
    } cases[] = {
        {Raw(0x80000000), Raw(0x80000000), {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00}},
        {-1, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Both factors above 65536, the second one also negated.
        {0x12345678, 0x09ABCDEF, {0xA4, 0x0E, 0xB0, 0x00, 0x08, 0xD2, 0x42, 0xE2}},
        {0x12345678, -0x09ABCDEF, {0x5B, 0xF1, 0x4F, 0xFF, 0xF8, 0x2D, 0xBD, 0x1D}},
        {Raw(0x80000000), 0x7FFFFFFF, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x80}},
        {0, Raw(0x80000000), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Comp result{};
        LONGMUL(c.a, c.b, &result);
        EXPECT_EQ(BytesOf(result), c.expected) << "LONGMUL(" << Hex32(c.a) << ", " << Hex32(c.b) << "): expected "
                                               << Text(c.expected) << ", got " << Text(BytesOf(result));
    }
}

TEST_P(FixmathEdgeCases, SpecialDoublesConvertByExponentAndSign) {
    // One argument goes through three scales: 0, 16 and 30 fraction bits. Just above -2^-15 is
    // just short of -2 in Fixed units and of -32768 in Fract units, so truncation toward zero
    // gives -1 and -0x7FFF. A NaN saturates by its sign bit, like an infinity.
    const struct {
        uint64_t argument;
        int32_t long_, fixed, fract;
    } cases[] = {
        {0x0000000000000000, 0, 0, 0},                                            // +0
        {0x8000000000000000, 0, 0, 0},                                            // -0
        {0x000FFFFFFFFFFFFF, 0, 0, 0},                                            // largest denormal
        {0x800FFFFFFFFFFFFF, 0, 0, 0},                                            // negative denormal
        {0x7FF0000000000001, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},                 // signalling NaN
        {0xFFF0000000000001, Raw(0x80000000), Raw(0x80000000), Raw(0x80000000)},  // its negative
        {0xFFFFFFFFFFFFFFFF, Raw(0x80000000), Raw(0x80000000), Raw(0x80000000)},  // NaN, all bits
        {0x3E10000000000000, 0, 0, 1},                                            // 2^-30
        {0xBEFFFFFFFFFFFFFF, 0, -1, -0x7FFF},                                     // just above -2^-15
        {0xC1DFFFFFFFC00000, -0x7FFFFFFF, Raw(0x80000000), Raw(0x80000000)},      // -(2^31 - 1)
    };
    for (const auto& c : cases) {
        double x = DoubleOf(c.argument);
        EXPECT_EQ(X2LONG(x), c.long_) << "X2LONG(" << Hex(c.argument) << "): expected " << Hex32(c.long_) << ", got "
                                      << Hex32(X2LONG(x));
        EXPECT_EQ(X2FIX(x), c.fixed) << "X2FIX(" << Hex(c.argument) << "): expected " << Hex32(c.fixed) << ", got "
                                     << Hex32(X2FIX(x));
        EXPECT_EQ(X2FRAC(x), c.fract) << "X2FRAC(" << Hex(c.argument) << "): expected " << Hex32(c.fract) << ", got "
                                      << Hex32(X2FRAC(x));
    }
}

TEST_P(FixmathEdgeCases, DivisionByLargeDivisors) {
    // FIXDIV yields a * 2^16 / b and FRACDIV a * 2^30 / b, cut toward zero and saturated. So
    // 0x10000 by 0x10001 is 2^32 / 65537, a little over 65535, giving 0xFFFF, and 1 by 0x10000 in
    // FRACDIV is 2^14.
    const struct {
        const char* routine;
        int32_t (*function)(int32_t, int32_t);
        int32_t a, b, expected;
    } cases[] = {
        {"FIXDIV", FIXDIV, Fix(1.0), 0x00010001, 0xFFFF},
        {"FIXDIV", FIXDIV, 0x7FFFFFFF, Fix(1.0), 0x7FFFFFFF},
        // The divisor's high word 1 makes the first estimate twice too big.
        {"FIXDIV", FIXDIV, 0x7FFFFFFF, 0x0001FFFF, 0x40001FFF},
        {"FIXDIV", FIXDIV, 0x7FFF0000, 0x7FFFFFFF, 0xFFFE},
        {"FIXDIV", FIXDIV, -0x7FFFFFFF, Fix(1.0), Raw(0x80000001)},
        {"FIXDIV", FIXDIV, Raw(0x80000000), Fix(1.0), Raw(0x80000000)},
        {"FIXDIV", FIXDIV, Raw(0x80000000), Fix(-1.0), 0x7FFFFFFF},
        {"FRACDIV", FRACDIV, 0x7FFFFFFF, 0x7FFFFFFF, Frac(1.0)},
        {"FRACDIV", FRACDIV, 1, 0x00010000, 0x4000},
        {"FRACDIV", FRACDIV, 0x12345678, 0x0001FFFF, 0x7FFFFFFF},
        {"FRACDIV", FRACDIV, Frac(-1.0), 0x00010003, Raw(0x80000000)},
    };
    for (const auto& c : cases) {
        int32_t got = c.function(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.routine << "(" << Hex32(c.a) << ", " << Hex32(c.b) << "): expected "
                                   << Hex32(c.expected) << ", got " << Hex32(got);
    }
}

TEST_P(FixmathEdgeCases, HypotenuseNearTheRootLimit) {
    // The root is unsigned: 2^31 squared is 2^62, whose root 2^31 comes back as the bit pattern
    // 0x80000000, negative as an int32_t. The differential run skips sums from 2^62 up, so that
    // row is not covered there.
    const struct {
        int32_t a, b, expected;
    } cases[] = {
        {0x7FFFFFFF, 0, 0x7FFFFFFF},
        {-0x7FFFFFFF, 1, 0x7FFFFFFF},  // just above a square
        {0x40000000, -0x40000000, 0x5A827999},
        {0, Raw(0x80000000), Raw(0x80000000)},
    };
    for (const auto& c : cases) {
        int32_t got = LONGHYPOT(c.a, c.b);
        EXPECT_EQ(got, c.expected) << "LONGHYPOT(" << Hex32(c.a) << ", " << Hex32(c.b) << "): expected "
                                   << Hex32(c.expected) << ", got " << Hex32(got);
    }
}

// The true quotient 32768.0 does not fit; it must not trap, and both
// paths give 0x80000000.
TEST_P(FixmathEdgeCases, FixRatioOfMostNegativeByMinusOneDoesNotTrap) {
    // Here the result wraps, whereas FIXDIV of -32768.0 by -1.0 saturates to 0x7FFFFFFF; the two
    // must not be unified.
    EXPECT_EQ(FIXRATIO(-32768, -1), Raw(0x80000000));
}

// A zero vector has no angle, so this pins a value rather than a mathematical truth. The
// differential run skips (0, 0) and would not notice a change.
TEST_P(FixmathEdgeCases, FixAtan2OfZeroVectorGivesTheValueOfItsSteps) { EXPECT_EQ(FIXATAN2(0, 0), 45990); }

}  // namespace
}  // namespace fixmath_test
