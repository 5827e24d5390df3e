// The differential run: every two-path routine is called on the narrow
// and on the wide path with the same arguments and the results are
// compared bit for bit.  The one-path routines are checked against
// another formulation (SHORTMUL against LONGMUL, FIXROUND against
// rounding of the double value) and the roots against the defining
// inequality s^2 <= X < (s+1)^2.
//
// Usage: fixmath_differential [count [seed]]; count argument sets per
// routine are drawn at random, plus the exhaustive short-argument scans.
// Left out are only the arguments whose results the library leaves open:
// FIXMUL of a negative product whose truncated quotient is a non-zero
// multiple of 2^32, LONGHYPOT with a^2 + b^2 >= 2^62, and FIXATAN2 with an
// argument of -2^31 or with (0, 0).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "differential_inputs.h"
#include "fixmath/fixmath.h"

namespace {

using fixmath_differential::Inputs;

uint64_t compared = 0;
uint64_t mismatches = 0;
constexpr uint64_t kReportedMismatches = 20;

uint64_t Bits(int32_t v) { return uint32_t(v); }
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
uint64_t Bits(Comp c) { return uint64_t(uint32_t(c.high)) << 32 | c.low; }

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}
std::string Args(int32_t a) { return Hex(uint32_t(a)); }
std::string Args(int32_t a, int32_t b) { return Args(a) + ", " + Args(b); }
std::string Args(double x) { return Hex(std::bit_cast<uint64_t>(x)); }

void Fail(const char* routine, const std::string& arguments, const std::string& detail) {
    if (++mismatches <= kReportedMismatches)
        std::printf("MISMATCH %s(%s): %s\n", routine, arguments.c_str(), detail.c_str());
}

// Calls `call` on both paths and compares the results.
template <typename Call>
void BothPaths(const char* routine, const std::string& arguments, Call call) {
    cpuPath = -1;
    uint64_t narrow = Bits(call());
    cpuPath = 1;
    uint64_t wide = Bits(call());
    ++compared;
    if (narrow != wide) Fail(routine, arguments, "narrow " + Hex(narrow) + ", wide " + Hex(wide));
}

// The same, when building the argument text on every call costs too much.
template <typename Call, typename Describe>
void BothPathsLazy(const char* routine, Describe describe, Call call) {
    cpuPath = -1;
    uint64_t narrow = Bits(call());
    cpuPath = 1;
    uint64_t wide = Bits(call());
    ++compared;
    if (narrow != wide) Fail(routine, describe(), "narrow " + Hex(narrow) + ", wide " + Hex(wide));
}

void CheckRoot(const char* routine, const std::string& arguments, unsigned __int128 x, uint32_t root) {
    unsigned __int128 s = root;
    if (s * s > x || (s + 1) * (s + 1) <= x) Fail(routine, arguments, "root " + Hex(root) + " is not floor(sqrt)");
}

void Conversions(Inputs& in, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        int32_t v = in.Long();
        std::string a = Args(v);
        BothPaths("FIX2FRAC", a, [&] { return FIX2FRAC(v); });
        BothPaths("FRAC2FIX", a, [&] { return FRAC2FIX(v); });
        BothPaths("LONG2X", a, [&] { return LONG2X(v); });
        BothPaths("FIX2X", a, [&] { return FIX2X(v); });
        BothPaths("FRAC2X", a, [&] { return FRAC2X(v); });
        double x = in.Double(0, 31);
        BothPaths("X2LONG", Args(x), [&] { return X2LONG(x); });
        x = in.Double(16, 31);
        BothPaths("X2FIX", Args(x), [&] { return X2FIX(x); });
        x = in.Double(30, 31);
        BothPaths("X2FRAC", Args(x), [&] { return X2FRAC(x); });
        x = in.Double(0, 63);
        BothPaths("NUM2COMP", Args(x), [&] {
            Comp c;
            return *NUM2COMP(x, &c);
        });
    }
}

// FIXMUL's open corner: negative product, truncated quotient a non-zero
// multiple of 2^32.
bool FixMulLeftOpen(int32_t a, int32_t b) {
    int64_t product = int64_t(a) * b;
    if (product >= 0) return false;
    uint64_t truncated = uint64_t(-product) >> 16;
    return truncated != 0 && (truncated & 0xFFFFFFFFu) == 0;
}

void ProductsAndQuotients(Inputs& in, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        int32_t a = in.Long(), b = in.Long();
        std::string args = Args(a, b);
        if (!FixMulLeftOpen(a, b)) BothPaths("FIXMUL", args, [&] { return FIXMUL(a, b); });
        BothPaths("FRACMUL", args, [&] { return FRACMUL(a, b); });
        BothPaths("LONGMUL", args, [&] {
            Comp c;
            LONGMUL(a, b, &c);
            return c;
        });
        BothPaths("FIXDIV", args, [&] { return FIXDIV(a, b); });
        BothPaths("FRACDIV", args, [&] { return FRACDIV(a, b); });
    }
}

void Roots(Inputs& in, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        int32_t v = in.Long();
        std::string a = Args(v);
        uint64_t u = uint32_t(v);
        BothPaths("LONGSQRT", a, [&] { return LONGSQRT(v); });
        CheckRoot("LONGSQRT", a, u, uint32_t(LONGSQRT(v)));
        BothPaths("FIXSQRT", a, [&] { return FIXSQRT(v); });
        CheckRoot("FIXSQRT", a, u << 16, uint32_t(FIXSQRT(v)));
        BothPaths("FRACSQRT", a, [&] { return FRACSQRT(v); });
        CheckRoot("FRACSQRT", a, u << 30, uint32_t(FRACSQRT(v)));

        int32_t x = in.Long(), y = in.Long();
        uint64_t mx = x < 0 ? 0u - uint32_t(x) : uint32_t(x);
        uint64_t my = y < 0 ? 0u - uint32_t(y) : uint32_t(y);
        unsigned __int128 sum = (unsigned __int128)(mx * mx) + my * my;
        if (sum < (unsigned __int128)1 << 62) {
            std::string args = Args(x, y);
            BothPaths("LONGHYPOT", args, [&] { return LONGHYPOT(x, y); });
            CheckRoot("LONGHYPOT", args, sum, uint32_t(LONGHYPOT(x, y)));
        }
    }
}

void Trigonometry(Inputs& in, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        int32_t v = in.Long();
        BothPaths("FRACSIN", Args(v), [&] { return FRACSIN(v); });
        BothPaths("FRACCOS", Args(v), [&] { return FRACCOS(v); });
        int32_t x = in.Long(), y = in.Long();
        if (x == INT32_MIN || y == INT32_MIN || (x == 0 && y == 0)) continue;
        BothPaths("FIXATAN2", Args(x, y), [&] { return FIXATAN2(x, y); });
    }
}

// All 65536 values of one Short argument against a sample of the other.
void ShortScans(Inputs& in, uint64_t count) {
    static constexpr int16_t kChosen[] = {0, 1, -1, 2, -3, 32767, -32768, 256};
    int samples = 16 + int(count / 4000);
    for (int s = 0; s < samples; ++s) {
        int16_t fixed = s < 8 ? kChosen[s] : in.Short();
        for (int value = -32768; value <= 32767; ++value) {
            int16_t v = int16_t(value);
            auto args = [&] { return std::to_string(v) + ", " + std::to_string(fixed); };
            auto reversed = [&] { return std::to_string(fixed) + ", " + std::to_string(v); };
            BothPathsLazy("FIXRATIO", args, [&] { return FIXRATIO(v, fixed); });
            BothPathsLazy("FIXRATIO", reversed, [&] { return FIXRATIO(fixed, v); });
            BothPathsLazy("SHORTHYPOT", args, [&] { return SHORTHYPOT(v, fixed); });
            // SHORTMUL has one path: it must agree with LONGMUL on each.
            for (int16_t path : {int16_t(-1), int16_t(1)}) {
                cpuPath = path;
                Comp c;
                LONGMUL(v, fixed, &c);
                int32_t product = SHORTMUL(v, fixed);
                ++compared;
                if (c.low != uint32_t(product) || c.high != (product < 0 ? -1 : 0))
                    Fail("SHORTMUL", args(), "got " + Hex(uint32_t(product)) + ", LONGMUL " + Hex(Bits(c)));
            }
        }
    }
}

// FIXROUND (one path) on every argument within 2 units of each integer
// and each half-integer, against rounding of the double value.
void RoundingPoints() {
    for (int64_t whole = -32768; whole <= 32767; ++whole) {
        for (int64_t centre : {whole * 65536, whole * 65536 + 0x8000}) {
            for (int64_t delta = -2; delta <= 2; ++delta) {
                int64_t raw = centre + delta;
                if (raw < INT32_MIN || raw > INT32_MAX) continue;
                double value = double(raw) / 65536.0;
                double rounded = std::fmin(std::fmax(std::round(value), -32768.0), 32767.0);
                int16_t got = FIXROUND(int32_t(raw));
                ++compared;
                if (got != int16_t(rounded))
                    Fail("FIXROUND", Args(int32_t(raw)),
                         "got " + std::to_string(got) + ", expected " + std::to_string(int(rounded)));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0x4A4D3451;
    Inputs in(seed);
    Conversions(in, count);
    ProductsAndQuotients(in, count);
    Roots(in, count);
    Trigonometry(in, count);
    ShortScans(in, count);
    RoundingPoints();
    cpuPath = 0;
    std::printf("fixmath differential: compared %llu argument sets (count %llu, seed %llu), %llu mismatches\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
