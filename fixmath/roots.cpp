// The exported square roots and hypotenuses, all through one integer
// square root of a 64-bit value.
#include "fixmath/cpu_path.h"
#include "fixmath/fixmath.h"
#include "fixmath/narrow_path.h"
#include "fixmath/wide_path.h"

namespace fm = ham4q::fixmath;

namespace {

// The largest s with s * s <= x, for x below 2^62.
uint32_t SQRT64(uint64_t x) { return fm::NarrowPathSelected() ? fm::narrow::Sqrt64(x) : fm::wide::Sqrt64(x); }

}  // namespace

extern "C" {

// Arguments are read as unsigned: a negative one counts 2^32 units more.
int32_t LONGSQRT(int32_t n) { return int32_t(SQRT64(uint32_t(n))); }
int32_t FIXSQRT(int32_t x) { return int32_t(SQRT64(uint64_t(uint32_t(x)) << 16)); }
int32_t FRACSQRT(int32_t x) { return int32_t(SQRT64(uint64_t(uint32_t(x)) << 30)); }

// Exact while a * a + b * b stays below 2^62.
int32_t LONGHYPOT(int32_t a, int32_t b) {
    uint64_t sum = fm::NarrowPathSelected() ? fm::narrow::SumOfSquares(a, b) : fm::wide::SumOfSquares(a, b);
    return int32_t(SQRT64(sum));
}

int32_t SHORTHYPOT(int16_t a, int16_t b) {
    uint32_t ma = a < 0 ? uint32_t(-a) : uint32_t(a);
    uint32_t mb = b < 0 ? uint32_t(-b) : uint32_t(b);
    return int32_t(SQRT64(ma * ma + mb * mb));
}

}  // extern "C"
