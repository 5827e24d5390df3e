#include <cstdint>

#include "fixmath/wide_path.h"

namespace ham4q::fixmath::wide {

std::uint64_t SumOfSquares(std::int32_t a, std::int32_t b) {
    std::uint64_t ma = a < 0 ? 0u - std::uint32_t(a) : std::uint32_t(a);
    std::uint64_t mb = b < 0 ? 0u - std::uint32_t(b) : std::uint32_t(b);
    return ma * ma + mb * mb;
}

std::uint32_t Sqrt64(std::uint64_t x) {
    if (x == 0) return 0;
    // Each leading zero byte of x holds four zero result bits.
    int bit = 31;
    while ((x >> 56) == 0) {
        x <<= 8;
        bit -= 4;
    }
    // remainder = floor((X - root^2) / 2^(bit+1)): first the bits of X
    // above those that the result bits still to come will consume.
    std::uint32_t remainder = std::uint32_t(x >> (63 - bit));
    x <<= bit + 1;
    std::uint32_t root = 0;
    for (; bit >= 1; --bit) {
        std::uint32_t trial = root + (1u << (bit - 1));
        if (remainder >= trial) {
            remainder -= trial;
            root += 1u << bit;
        }
        remainder = remainder << 1 | std::uint32_t(x >> 63);
        x <<= 1;
    }
    std::uint64_t last = std::uint64_t(remainder) << 1 | (x >> 63);
    if (last >= 2ull * root + 1) root += 1;
    return root;
}

}  // namespace ham4q::fixmath::wide
