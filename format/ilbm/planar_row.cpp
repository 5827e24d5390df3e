// Eight codes at a time as one 64-bit word, pixel i in byte i.  For plane
// k, bit k of each byte is masked out and one multiplication gathers the
// eight bits into the top byte, pixel 0 first: bit 8i moves to bit 63 - i
// by the term 2^(63 - 9i) of the multiplier, and every other term lands
// outside the top byte without carries (all 64 positions 63 + 8i - 9j are
// distinct).
#include "format/ilbm/planar_row.h"

#include <bit>
#include <cstring>

#include "format/ilbm/ilbm_format.h"

namespace ham4q {
namespace {

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kGather = 0x8040201008040201ULL;

inline std::uint8_t PlaneByte(std::uint64_t codes, int plane) {
    return static_cast<std::uint8_t>((((codes >> plane) & kLowBits) * kGather) >> 56);
}

template <int kPlanes>
void Pack(const std::uint8_t* codes, std::int32_t planeBytes, int planes, std::int32_t planeStride, std::uint8_t* row) {
    if constexpr (kPlanes > 0) planes = kPlanes;
    for (std::int32_t byte = 0; byte < planeBytes; ++byte) {
        std::uint64_t eight;
        std::memcpy(&eight, codes + 8 * byte, sizeof eight);
        if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
        std::uint8_t* out = row + byte;
        for (int plane = 0; plane < planes; ++plane, out += planeStride) *out = PlaneByte(eight, plane);
    }
}

}  // namespace

// Six and eight planes, as HAM6 and HAM8 rows have, with the plane loop
// unrolled.
void PackPlanes(const std::uint8_t* codes, std::int32_t planeBytes, int planes, std::int32_t planeStride,
                std::uint8_t* row) {
    if (planes == kHam6Planes)
        Pack<kHam6Planes>(codes, planeBytes, planes, planeStride, row);
    else if (planes == kHam8Planes)
        Pack<kHam8Planes>(codes, planeBytes, planes, planeStride, row);
    else
        Pack<0>(codes, planeBytes, planes, planeStride, row);
}

}  // namespace ham4q
