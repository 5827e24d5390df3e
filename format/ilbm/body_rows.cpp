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

std::vector<std::uint8_t> PackByteRun1(std::span<const std::uint8_t> row) {
    constexpr std::size_t kMaxRun = 128;
    const std::size_t n = row.size();
    // cost[i]: the fewest bytes that pack row[i..n); take[i]: the first
    // run there, as a length, negative for a repeat.
    std::vector<std::size_t> cost(n + 1, 0), same(n + 1, 0);
    std::vector<long> take(n, 0);
    for (std::size_t i = n; i-- > 0;) {
        same[i] = (i + 1 < n && row[i + 1] == row[i]) ? same[i + 1] + 1 : 1;
        std::size_t best = std::numeric_limits<std::size_t>::max();
        for (std::size_t length = 2; length <= std::min(same[i], kMaxRun); ++length)
            if (2 + cost[i + length] < best) {
                best = 2 + cost[i + length];
                take[i] = -static_cast<long>(length);
            }
        for (std::size_t length = 1; length <= std::min(n - i, kMaxRun); ++length)
            if (1 + length + cost[i + length] < best) {
                best = 1 + length + cost[i + length];
                take[i] = static_cast<long>(length);
            }
        cost[i] = best;
    }
    std::vector<std::uint8_t> out;
    out.reserve(cost[0]);
    for (std::size_t i = 0; i < n;) {
        if (take[i] < 0) {
            const auto length = static_cast<std::size_t>(-take[i]);
            out.push_back(static_cast<std::uint8_t>(257 - length));
            out.push_back(row[i]);
            i += length;
        } else {
            const auto length = static_cast<std::size_t>(take[i]);
            out.push_back(static_cast<std::uint8_t>(length - 1));
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                       row.begin() + static_cast<std::ptrdiff_t>(i + length));
            i += length;
        }
    }
    return out;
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
