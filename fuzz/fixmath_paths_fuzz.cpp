// The fixed-point library's two paths, narrow (16-bit words) and wide,
// must give the same bits for any arguments, except in the three cases
// the library leaves open: FIXMUL of a negative product whose truncated
// quotient is a non-zero multiple of 2^32, LONGHYPOT with a^2 + b^2 >=
// 2^62, and FIXATAN2 with an argument of -2^31 or with (0, 0).  The
// one-path routines are checked against another formulation.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fixmath/fixmath.h"
#include "fuzz/fuzz_bytes.h"

namespace {

using ham4q::fuzz::FuzzBytes;

// The overloads widen every result to 64 bits so that one comparison serves all routines. Going
// through an unsigned type avoids sign extension: -1 becomes 0xFFFFFFFF.
std::uint64_t Bits(std::int32_t v) { return std::uint32_t(v); }
// Compared as a bit pattern, a NaN equals itself when its bits agree, and -0.0 differs from 0.0;
// == on doubles would do neither.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint64_t Bits(Comp c) { return std::uint64_t(std::uint32_t(c.high)) << 32 | c.low; }

// `call` runs twice, once for each value of cpuPath, so it must not read the fuzz input itself:
// the second run would get other arguments. cpuPath goes back to 0 before the comparison.
template <typename Call>
void BothPaths(const char* routine, Call call) {
    cpuPath = -1;
    const std::uint64_t narrow = Bits(call());
    cpuPath = 1;
    const std::uint64_t wide = Bits(call());
    cpuPath = 0;
    if (narrow != wide) {
        std::fprintf(stderr, "%s: narrow 0x%llX, wide 0x%llX\n", routine, (unsigned long long)narrow,
                     (unsigned long long)wide);
        __builtin_trap();
    }
}

// The quotient is taken from the magnitude, so it truncates toward zero. With a = -2^24 and b =
// 2^24 the product is -2^48 and the quotient 2^32, whose low 32 bits are zero: left open. A
// product of -1 gives quotient 0 and is still checked.
bool FixMulLeftOpen(std::int32_t a, std::int32_t b) {
    const std::int64_t product = std::int64_t(a) * b;
    if (product >= 0) return false;
    const std::uint64_t truncated = std::uint64_t(-product) >> 16;
    return truncated != 0 && (truncated & 0xFFFFFFFFu) == 0;
}

// Magnitudes are formed by unsigned subtraction because negating -2^31 would overflow; here it
// gives 2^31. That value with b = 0 reaches 2^62 and is left open, while a = b = 2^30 gives 2^61
// and is checked.
bool HypotLeftOpen(std::int32_t a, std::int32_t b) {
    const std::uint64_t ma = a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a);
    const std::uint64_t mb = b < 0 ? 0u - std::uint32_t(b) : std::uint32_t(b);
    return (unsigned __int128)(ma * ma) + mb * mb >= (unsigned __int128)1 << 62;
}

// Holds root^2 <= x < (root + 1)^2; for x = 8 only 2 passes, as 4 <= 8 < 9. The arithmetic is 128
// bits wide because root + 1 can be 2^32, whose square does not fit in 64.
void CheckRoot(unsigned __int128 x, std::uint32_t root) {
    const unsigned __int128 s = root;
    if (s * s > x || (s + 1) * (s + 1) <= x) {
        std::fprintf(stderr, "root 0x%X is not the floor of the square root\n", root);
        __builtin_trap();
    }
}

// Any bit pattern can come out, so infinities, NaNs and denormals are tried too.
double AnyDouble(FuzzBytes& in) {
    return std::bit_cast<double>(std::uint64_t{in.Long()} | std::uint64_t{in.Long()} << 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in({data, size});
    // Each round takes at least one byte, so the loop ends; a last round cut short gets zeros for
    // the rest of its arguments.
    while (!in.empty()) {
        const std::uint8_t routine = in.Byte();
        const std::int32_t a = static_cast<std::int32_t>(in.Long());
        const std::int32_t b = static_cast<std::int32_t>(in.Long());
        const auto sa = static_cast<std::int16_t>(a), sb = static_cast<std::int16_t>(b);
        // Remainders 0 to 22 have their own cases; 23 falls to the default, which tests SHORTMUL.
        switch (routine % 24) {
            case 0: BothPaths("FIX2FRAC", [&] { return FIX2FRAC(a); }); break;
            case 1: BothPaths("FRAC2FIX", [&] { return FRAC2FIX(a); }); break;
            case 2: BothPaths("LONG2X", [&] { return LONG2X(a); }); break;
            case 3: BothPaths("FIX2X", [&] { return FIX2X(a); }); break;
            case 4: BothPaths("FRAC2X", [&] { return FRAC2X(a); }); break;
            case 5: {
                const double x = AnyDouble(in);
                BothPaths("X2LONG", [&] { return X2LONG(x); });
                break;
            }
            case 6: {
                const double x = AnyDouble(in);
                BothPaths("X2FIX", [&] { return X2FIX(x); });
                break;
            }
            case 7: {
                const double x = AnyDouble(in);
                BothPaths("X2FRAC", [&] { return X2FRAC(x); });
                break;
            }
            case 8: {
                const double x = AnyDouble(in);
                BothPaths("NUM2COMP", [&] {
                    Comp c;
                    // The result is copied out through the returned pointer while `c` still
                    // exists.
                    return *NUM2COMP(x, &c);
                });
                break;
            }
            case 9:
                if (!FixMulLeftOpen(a, b)) BothPaths("FIXMUL", [&] { return FIXMUL(a, b); });
                break;
            case 10: BothPaths("FRACMUL", [&] { return FRACMUL(a, b); }); break;
            case 11:
                BothPaths("LONGMUL", [&] {
                    Comp c;
                    LONGMUL(a, b, &c);
                    return c;
                });
                break;
            case 12: BothPaths("FIXDIV", [&] { return FIXDIV(a, b); }); break;
            case 13: BothPaths("FRACDIV", [&] { return FRACDIV(a, b); }); break;
            case 14:
                BothPaths("LONGSQRT", [&] { return LONGSQRT(a); });
                // The argument counts as unsigned: for a = -1 the root must be 65535, the floor
                // for 0xFFFFFFFF.
                CheckRoot(std::uint32_t(a), std::uint32_t(LONGSQRT(a)));
                break;
            case 15:
                BothPaths("FIXSQRT", [&] { return FIXSQRT(a); });
                // The root of a 16.16 number needs 16 more fraction bits first: 4.0 is 0x40000,
                // shifted 2^34, and its root 0x20000 is 2.0.
                CheckRoot((unsigned __int128)std::uint32_t(a) << 16, std::uint32_t(FIXSQRT(a)));
                break;
            case 16:
                BothPaths("FRACSQRT", [&] { return FRACSQRT(a); });
                // The same with 30 fraction bits: 1.0 is 2^30, shifted 2^60, root 2^30.
                CheckRoot((unsigned __int128)std::uint32_t(a) << 30, std::uint32_t(FRACSQRT(a)));
                break;
            case 17:
                if (!HypotLeftOpen(a, b)) BothPaths("LONGHYPOT", [&] { return LONGHYPOT(a, b); });
                break;
            case 18: BothPaths("SHORTHYPOT", [&] { return SHORTHYPOT(sa, sb); }); break;
            case 19: BothPaths("FIXRATIO", [&] { return FIXRATIO(sa, sb); }); break;
            case 20: BothPaths("FRACSIN", [&] { return FRACSIN(a); }); break;
            case 21: BothPaths("FRACCOS", [&] { return FRACCOS(a); }); break;
            case 22:
                if (a != INT32_MIN && b != INT32_MIN && !(a == 0 && b == 0))
                    BothPaths("FIXATAN2", [&] { return FIXATAN2(a, b); });
                break;
            default:
                for (std::int16_t path : {std::int16_t(-1), std::int16_t(1)}) {  // SHORTMUL has one path
                    cpuPath = path;
                    Comp c;
                    LONGMUL(sa, sb, &c);
                    const std::int32_t product = SHORTMUL(sa, sb);
                    cpuPath = 0;
                    // The 64-bit product must be the 32-bit one sign-extended: -2 times 3 wants
                    // low 0xFFFFFFFA and high -1, and a zero product wants high 0.
                    if (c.low != std::uint32_t(product) || c.high != (product < 0 ? -1 : 0)) __builtin_trap();
                }
        }
    }
    return 0;
}
