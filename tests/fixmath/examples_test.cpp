// The library's documented example values, each checked on both paths.
#include <cmath>
#include <limits>

#include "fixmath_values.h"

namespace fixmath_test {
namespace {

// Gives the example tables a suite name apart from the edge cases; choosing the path is left to
// BothPaths.
class FixmathExamples : public BothPaths {};
INSTANTIATE_ON_BOTH_PATHS(FixmathExamples);

// The name is kept beside the pointer because a function pointer cannot print its routine's name
// in a failure message.
struct UnaryCase {
    const char* routine;
    int32_t (*function)(int32_t);
    int32_t argument;
    int32_t expected;
};

TEST_P(FixmathExamples, OneLongArgument) {
    // FIX2FRAC keeps the sign and the low 17 bits, moved up by 14, instead of saturating: 3.0
    // becomes 1.0, and -4.0 becomes 0x80000000. FRAC2FIX and FIX2LONG round down, so -1.5 gives
    // -2. The roots read the argument as unsigned, scaled by 2^16 for FIXSQRT and 2^30 for
    // FRACSQRT, so argument 1 gives 2^8 and 2^15. Angles are in Fixed radians with 102944 as the
    // quarter turn, which is why 205888 gives a sine of exactly 0. The last digits are deliberate:
    // sine and cosine of 51472 differ by one.
    const UnaryCase cases[] = {
        {"FIX2FRAC", FIX2FRAC, Fix(2.0), 0},
        {"FIX2FRAC", FIX2FRAC, Fix(3.0), Frac(1.0)},
        {"FIX2FRAC", FIX2FRAC, Fix(-3.0), Frac(-1.0)},
        {"FIX2FRAC", FIX2FRAC, Fix(-4.0), Raw(0x80000000)},
        {"FIX2FRAC", FIX2FRAC, Fix(-2.0), Raw(0x80000000)},
        {"FIX2FRAC", FIX2FRAC, Fix(32767.0), Frac(1.0)},
        {"FIX2FRAC", FIX2FRAC, Fix(1.5), Frac(1.5)},
        {"FRAC2FIX", FRAC2FIX, Raw(0xFFFFBFFF), Raw(0xFFFFFFFE)},
        {"FRAC2FIX", FRAC2FIX, Raw(0x80000000), Raw(0xFFFE0000)},
        {"FRAC2FIX", FRAC2FIX, Raw(0x7FFFFFFF), Raw(0x0001FFFF)},
        {"FIX2LONG", FIX2LONG, Raw(0xFFFE8000), -2},
        {"FIX2LONG", FIX2LONG, Fix(1.5), 1},
        {"LONG2FIX", LONG2FIX, 32768, Raw(0x80000000)},
        {"LONG2FIX", LONG2FIX, 0x12345678, 0x56780000},
        {"LONG2FIX", LONG2FIX, -1, Raw(0xFFFF0000)},
        {"LONGSQRT", LONGSQRT, 0, 0},
        {"LONGSQRT", LONGSQRT, 3, 1},
        {"LONGSQRT", LONGSQRT, 4, 2},
        {"LONGSQRT", LONGSQRT, 8, 2},
        {"LONGSQRT", LONGSQRT, Raw(0x80000000), 46340},
        {"LONGSQRT", LONGSQRT, Raw(0xFFFFFFFF), 65535},
        {"FIXSQRT", FIXSQRT, 1, 0x100},
        {"FIXSQRT", FIXSQRT, 0x8000, 0xB504},
        {"FIXSQRT", FIXSQRT, 0x20000, 0x16A09},
        {"FIXSQRT", FIXSQRT, 0x40000, 0x20000},
        {"FIXSQRT", FIXSQRT, Raw(0xFFFFFFFF), 0x00FFFFFF},
        {"FRACSQRT", FRACSQRT, 0, 0},
        {"FRACSQRT", FRACSQRT, 1, 0x8000},
        {"FRACSQRT", FRACSQRT, 0x10000000, 0x20000000},
        {"FRACSQRT", FRACSQRT, 0x40000000, 0x40000000},
        {"FRACSQRT", FRACSQRT, Raw(0x80000000), 0x5A827999},
        {"FRACSQRT", FRACSQRT, Raw(0xC0000000), 0x6ED9EBA1},
        {"FRACSQRT", FRACSQRT, Raw(0xFFFFFFFF), 0x7FFFFFFF},
        {"FRACSIN", FRACSIN, 0, 0},
        {"FRACSIN", FRACSIN, 1, 16383},
        {"FRACSIN", FRACSIN, -1, -16383},
        {"FRACSIN", FRACSIN, 51472, 759250125},
        {"FRACSIN", FRACSIN, 65536, 903520945},
        {"FRACSIN", FRACSIN, -65536, -903520945},
        {"FRACSIN", FRACSIN, 102944, 0x40000000},
        {"FRACSIN", FRACSIN, 205888, 0},
        {"FRACSIN", FRACSIN, 411776, 0},
        {"FRACSIN", FRACSIN, 0x7FFFFFFF, 954815997},
        {"FRACCOS", FRACCOS, 0, 0x40000000},
        {"FRACCOS", FRACCOS, 51472, 759250126},
        {"FRACCOS", FRACCOS, 65536, 580147745},
        {"FRACCOS", FRACCOS, -65536, 580147745},
        {"FRACCOS", FRACCOS, 102944, 0},
        {"FRACCOS", FRACCOS, 205888, -0x40000000},
    };
    for (const UnaryCase& c : cases) {
        int32_t got = c.function(c.argument);
        // EXPECT_EQ lets the remaining rows run after a mismatch. The message carries routine and
        // argument because all rows share this one source line.
        EXPECT_EQ(got, c.expected) << c.routine << "(" << Hex32(c.argument) << "): expected " << Hex32(c.expected)
                                   << ", got " << Hex32(got);
    }
}

struct BinaryCase {
    const char* routine;
    int32_t (*function)(int32_t, int32_t);
    // For FIXATAN2, a is x and b is y, the reverse of the argument order of std::atan2.
    int32_t a, b;
    int32_t expected;
};

TEST_P(FixmathExamples, TwoLongArguments) {
    // Overflowing products keep their low 31 bits and the sign: 200.0 * 200.0 is 40000, less 32768
    // gives 7232, or 0x1C400000, and 1.5 * 1.5 as Fract is 2.25, less 2 gives 0.25. Small products
    // are cut toward zero, so -3 * 0.5 in raw units gives -1. Quotients saturate instead, and
    // division by zero takes the limit on the dividend's side, with 0 / 0 counting as positive.
    // FIXATAN2 depends only on the ratio and signs of its arguments: (1, 1) gives 51472, an eighth
    // of a turn.
    const BinaryCase cases[] = {
        {"FIXMUL", FIXMUL, Fix(1.5), Fix(-1.5), Raw(0xFFFDC000)},
        {"FIXMUL", FIXMUL, Fix(200.0), Fix(200.0), 0x1C400000},
        {"FIXMUL", FIXMUL, Fix(-200.0), Fix(200.0), Raw(0xE3C00000)},
        {"FIXMUL", FIXMUL, Fix(256.0), Fix(256.0), 0},
        {"FIXMUL", FIXMUL, -1, Fix(0.5), 0},
        {"FIXMUL", FIXMUL, -3, Fix(0.5), -1},
        {"FRACMUL", FRACMUL, Frac(1.0), Frac(1.0), Frac(1.0)},
        {"FRACMUL", FRACMUL, Frac(1.5), Frac(1.5), Frac(0.25)},
        {"FRACMUL", FRACMUL, Frac(-1.5), Frac(1.5), Frac(-0.25)},
        {"FRACMUL", FRACMUL, Frac(-2.0), Frac(-2.0), 0},
        {"FRACMUL", FRACMUL, Frac(-2.0), Frac(1.0), Frac(-2.0)},
        {"FRACMUL", FRACMUL, Frac(0.5), -1, 0},
        {"FIXDIV", FIXDIV, Fix(1.0), Fix(3.0), 0x5555},
        {"FIXDIV", FIXDIV, Fix(-1.0), Fix(3.0), Raw(0xFFFFAAAB)},
        {"FIXDIV", FIXDIV, Fix(-1.0), Fix(-3.0), 0x5555},
        {"FIXDIV", FIXDIV, 0, Fix(-5.0), 0},
        {"FIXDIV", FIXDIV, Fix(1.0), 0, 0x7FFFFFFF},
        {"FIXDIV", FIXDIV, Fix(-1.0), 0, Raw(0x80000000)},
        {"FIXDIV", FIXDIV, 0, 0, 0x7FFFFFFF},
        {"FIXDIV", FIXDIV, -1, 0, Raw(0x80000000)},
        {"FIXDIV", FIXDIV, Fix(32767.0), Fix(0.5), 0x7FFFFFFF},
        {"FIXDIV", FIXDIV, Fix(16384.0), Fix(-0.5), Raw(0x80000000)},
        {"FIXDIV", FIXDIV, Fix(1.0), Fix(-32768.0), Raw(0xFFFFFFFE)},
        {"FIXDIV", FIXDIV, Fix(-32768.0), Fix(1.0), Raw(0x80000000)},
        {"FIXDIV", FIXDIV, 0x7FFFFFFF, Fix(0.5), 0x7FFFFFFF},
        {"FIXDIV", FIXDIV, Fix(1000.0), Fix(1.5), 0x029AAAAA},
        {"FRACDIV", FRACDIV, Frac(0.5), Frac(1.0), 0x20000000},
        {"FRACDIV", FRACDIV, Frac(1.0), Frac(0.5), 0x7FFFFFFF},
        {"FRACDIV", FRACDIV, Frac(-1.0), Frac(0.5), Raw(0x80000000)},
        {"FRACDIV", FRACDIV, Frac(1.0), Frac(-2.0), Raw(0xE0000000)},
        {"FRACDIV", FRACDIV, Frac(-2.0), Frac(-2.0), Frac(1.0)},
        {"FRACDIV", FRACDIV, 0, 0, 0x7FFFFFFF},
        {"LONGHYPOT", LONGHYPOT, 3, 4, 5},
        {"LONGHYPOT", LONGHYPOT, -3, -4, 5},
        {"LONGHYPOT", LONGHYPOT, 0x5A827999, 0x5A827999, 0x7FFFFFFE},
        {"LONGHYPOT", LONGHYPOT, Raw(0x80000000), 0, Raw(0x80000000)},
        {"FIXATAN2", FIXATAN2, 65536, 0, 0},
        {"FIXATAN2", FIXATAN2, 0, 65536, 102944},
        {"FIXATAN2", FIXATAN2, -65536, 0, 205888},
        {"FIXATAN2", FIXATAN2, 0, -65536, -102944},
        {"FIXATAN2", FIXATAN2, 1, 1, 51472},
        {"FIXATAN2", FIXATAN2, -1, 1, 154416},
        {"FIXATAN2", FIXATAN2, -1, -1, -154416},
        {"FIXATAN2", FIXATAN2, 3, 4, 60772},
        {"FIXATAN2", FIXATAN2, 1000, 1, 65},
        {"FIXATAN2", FIXATAN2, -5, 0, 205888},
    };
    for (const BinaryCase& c : cases) {
        int32_t got = c.function(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.routine << "(" << Hex32(c.a) << ", " << Hex32(c.b) << "): expected "
                                   << Hex32(c.expected) << ", got " << Hex32(got);
    }
}

// The int16_t parameters need a type of their own, since a pointer to such a function does not
// convert to the int32_t one in BinaryCase.
struct ShortCase {
    const char* routine;
    int32_t (*function)(int16_t, int16_t);
    int16_t a, b;
    int32_t expected;
};

TEST_P(FixmathExamples, TwoShortArguments) {
    // FIXRATIO is a * 65536 / b, so 7 by -2 is -3.5, or 0xFFFC8000, and a zero divisor gives the
    // limit on the numerator's side. SHORTHYPOT needs the wider result: -32768 with 0 gives 32768,
    // one more than an int16_t holds, and two legs of -32768 give 46340.95, cut to 46340.
    const ShortCase cases[] = {
        {"SHORTMUL", SHORTMUL, -32768, -32768, 0x40000000},
        {"SHORTMUL", SHORTMUL, -1, 32767, -32767},
        {"FIXRATIO", FIXRATIO, 1, 3, 0x5555},
        {"FIXRATIO", FIXRATIO, -1, 3, Raw(0xFFFFAAAB)},
        {"FIXRATIO", FIXRATIO, 7, -2, Raw(0xFFFC8000)},
        {"FIXRATIO", FIXRATIO, 32767, 1, 0x7FFF0000},
        {"FIXRATIO", FIXRATIO, -32768, 1, Raw(0x80000000)},
        {"FIXRATIO", FIXRATIO, 0, 0, 0x7FFFFFFF},
        {"FIXRATIO", FIXRATIO, 5, 0, 0x7FFFFFFF},
        {"FIXRATIO", FIXRATIO, -5, 0, Raw(0x80000000)},
        {"FIXRATIO", FIXRATIO, 0, 7, 0},
        {"FIXRATIO", FIXRATIO, 0, -7, 0},
        {"SHORTHYPOT", SHORTHYPOT, 3, 4, 5},
        {"SHORTHYPOT", SHORTHYPOT, 0, 0, 0},
        {"SHORTHYPOT", SHORTHYPOT, -32768, 0, 32768},
        {"SHORTHYPOT", SHORTHYPOT, -32768, -32768, 46340},
    };
    for (const ShortCase& c : cases) {
        int32_t got = c.function(c.a, c.b);
        EXPECT_EQ(got, c.expected) << c.routine << "(" << c.a << ", " << c.b << "): expected " << Hex32(c.expected)
                                   << ", got " << Hex32(got);
    }
}

struct ToDoubleCase {
    const char* routine;
    double (*function)(int32_t);
    int32_t argument;
    // Held as a bit pattern because comparing doubles would accept -0.0 for 0.0; the row for
    // LONG2X(0) demands the positive zero.
    uint64_t expectedBits;
};

TEST_P(FixmathExamples, ToDouble) {
    // An int32_t fits in the 53-bit significand of a double, so the conversions are exact with no
    // rounding to allow for. 0x18000 / 65536 is 1.5, and a raw Fract of 1 is 2^-30.
    const ToDoubleCase cases[] = {
        {"LONG2X", LONG2X, 1, 0x3FF0000000000000},
        {"LONG2X", LONG2X, Raw(0x80000000), 0xC1E0000000000000},
        {"LONG2X", LONG2X, 0, 0},
        {"LONG2X", LONG2X, -1, 0xBFF0000000000000},
        {"FIX2X", FIX2X, 0x00018000, 0x3FF8000000000000},
        {"FIX2X", FIX2X, 0x7FFFFFFF, 0x40DFFFFFFFC00000},
        {"FRAC2X", FRAC2X, Raw(0xC0000000), 0xBFF0000000000000},
        {"FRAC2X", FRAC2X, 1, 0x3E10000000000000},
    };
    for (const ToDoubleCase& c : cases) {
        uint64_t got = std::bit_cast<uint64_t>(c.function(c.argument));
        EXPECT_EQ(got, c.expectedBits) << c.routine << "(" << Hex32(c.argument) << "): expected " << Hex(c.expectedBits)
                                       << ", got " << Hex(got);
    }
}

struct FromDoubleCase {
    const char* routine;
    int32_t (*function)(double);
    double argument;
    int32_t expected;
};

TEST_P(FixmathExamples, FromDouble) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Conversion scales, cuts toward zero, then limits. -1.00001 * 65536 is about -65536.66 and
    // gives -65536, unlike FIX2LONG, which rounds down. 2147483647.9 reaches 0x7FFFFFFF by
    // truncation alone, while 2.0 in X2FRAC scales to 2^31 and is limited. The NaNs are built from
    // bits to fix their sign, which selects the limit.
    const FromDoubleCase cases[] = {
        {"X2LONG", X2LONG, 2.5, 2},
        {"X2LONG", X2LONG, -2.5, -2},
        {"X2LONG", X2LONG, -0.9, 0},
        {"X2LONG", X2LONG, 2147483647.9, 0x7FFFFFFF},
        {"X2LONG", X2LONG, -2147483648.9, Raw(0x80000000)},
        {"X2FIX", X2FIX, -1.00001, Raw(0xFFFF0000)},
        {"X2FIX", X2FIX, -0.00001, 0},
        {"X2FIX", X2FIX, 32768.0, 0x7FFFFFFF},
        {"X2FIX", X2FIX, -32768.0, Raw(0x80000000)},
        {"X2FIX", X2FIX, kInfinity, 0x7FFFFFFF},
        {"X2FIX", X2FIX, -kInfinity, Raw(0x80000000)},
        {"X2FIX", X2FIX, DoubleOf(0x7FF8000000000000), 0x7FFFFFFF},
        {"X2FIX", X2FIX, DoubleOf(0xFFF8000000000000), Raw(0x80000000)},
        {"X2FIX", X2FIX, DoubleOf(1), 0},
        {"X2FRAC", X2FRAC, 1.5, 0x60000000},
        {"X2FRAC", X2FRAC, 2.0, 0x7FFFFFFF},
    };
    for (const FromDoubleCase& c : cases) {
        int32_t got = c.function(c.argument);
        EXPECT_EQ(got, c.expected) << c.routine << "(" << c.argument << "): expected " << Hex32(c.expected) << ", got "
                                   << Hex32(got);
    }
}

TEST_P(FixmathExamples, FixRound) {
    // Halves round away from zero: 0.5 gives 1 and -0.5 gives -1, while 0x7FFF, one unit below a
    // half, gives 0. 32767.5 would round to 32768, which an int16_t cannot hold, so it stays at
    // 32767.
    const struct {
        int32_t argument;
        int16_t expected;
    } cases[] = {
        {Fix(0.5), 1},
        {0x7FFF, 0},
        {Fix(1.5), 2},
        {Fix(-1.0), -1},
        {Fix(-1.5), -2},
        {Fix(-1.25), -1},
        {Fix(-0.25), 0},
        {Fix(-0.5), -1},
        {Fix(-1.75), -2},
        {Fix(32767.5), 32767},
        {Raw(0x80000000), -32768},
    };
    for (const auto& c : cases) {
        int16_t got = FIXROUND(c.argument);
        EXPECT_EQ(got, c.expected) << "FIXROUND(" << Hex32(c.argument) << "): expected " << c.expected << ", got "
                                   << got;
    }
}

}  // namespace
}  // namespace fixmath_test
