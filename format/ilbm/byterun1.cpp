/*
 * Converts rows between plain bytes and ByteRun1, where a control byte announces either literal
 * bytes to copy or one byte to repeat. Unpacking advances the caller's offset, so successive rows
 * can be read from one buffer with the same variable. Packing finds the cheapest split from the
 * row's end backwards, then emits it from the front.
 */
#include "format/ilbm/byterun1.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ham4q {

UnpackResult UnpackByteRun1(std::span<const std::uint8_t> in, std::size_t& offset, std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (offset >= in.size()) return UnpackResult::DataEnds;
        const auto control = static_cast<std::int8_t>(in[offset++]);
        if (control == -128) continue;  // a no-op
        if (control >= 0) {
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            // Written as subtractions, which cannot wrap: filled < out.size() and offset <=
            // in.size() hold here.
            if (count > out.size() - filled) return UnpackResult::Overrun;
            if (count > in.size() - offset) return UnpackResult::DataEnds;
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(offset), count,
                        out.begin() + static_cast<std::ptrdiff_t>(filled));
            offset += count;
            filled += count;
        } else {
            // -1 gives 2 copies and -127 gives 128.
            const std::size_t count = static_cast<std::size_t>(1 - control);
            if (count > out.size() - filled) return UnpackResult::Overrun;
            if (offset >= in.size()) return UnpackResult::DataEnds;
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(filled), count, in[offset++]);
            filled += count;
        }
    }
    return UnpackResult::Ok;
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
        // Repeats are tried before literals and ties keep the earlier choice. For A A B, cost[2]
        // is 2, so the repeat costs 2 + 2 = 4; three literals also cost 4 and do not replace it.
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
            // The control byte is 1 - length modulo 256: 2 gives 255, 128 gives 129, so the no-op
            // 128 never appears.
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

}  // namespace ham4q
