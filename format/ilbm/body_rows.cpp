// The planes come from the one plane packer (planar_row.h).  The least
// ByteRun1 packing is found by dynamic programming over the
// row from its end: for each start, the cheapest first run.
#include "format/ilbm/body_rows.h"

#include <algorithm>
#include <limits>

#include "format/ilbm/planar_row.h"

namespace ham4q {

std::vector<std::uint8_t> PackPlanes(int planeCount, std::span<const std::uint8_t> codes) {
    // The packer reads whole plane rows of codes: the pixels past the
    // last are zeros.
    const std::size_t planeBytes = PlaneRowBytes(static_cast<int>(codes.size()));
    std::vector<std::uint8_t> padded(planeBytes * 8, 0);
    std::copy(codes.begin(), codes.end(), padded.begin());
    std::vector<std::uint8_t> planes(planeBytes * static_cast<std::size_t>(planeCount));
    const auto stride = static_cast<std::int32_t>(planeBytes);
    PackPlanes(padded.data(), stride, planeCount, stride, planes.data());
    return planes;
}

std::vector<std::uint8_t> PackRowByteRun1(std::span<const std::uint8_t> planes, std::size_t planeRowBytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at + planeRowBytes <= planes.size(); at += planeRowBytes) {
        const auto packed = PackByteRun1(planes.subspan(at, planeRowBytes));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

}  // namespace ham4q
