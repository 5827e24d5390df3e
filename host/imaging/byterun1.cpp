/*
 * Unpacks one packed row by alternating literal and repeat runs until the output is full, leaving
 * the shared offset just past the last byte used.
 */
#include "host/imaging/byterun1.h"

#include <algorithm>

namespace ham4q::host {

UnpackResult UnpackByteRun1(std::span<const std::uint8_t> in, std::size_t& offset, std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (offset >= in.size()) return UnpackResult::DataEnds;
        const auto control = static_cast<std::int8_t>(in[offset++]);
        if (control == -128) continue;  // a no-op
        if (control >= 0) {
            // A control byte of 2 copies the next 3 bytes as they are.
            const std::size_t count = static_cast<std::size_t>(control) + 1;
            if (count > out.size() - filled) return UnpackResult::Overrun;
            if (count > in.size() - offset) return UnpackResult::DataEnds;
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin() + static_cast<std::ptrdiff_t>(filled));
            offset += count;
            filled += count;
        } else {
            // A control byte of -3 repeats the next byte 1 - (-3) = 4 times; -127 gives the
            // longest run, 128.
            const std::size_t count = static_cast<std::size_t>(1 - control);
            // Compared with the space left before anything is written, so a refused run leaves its
            // part of `out` untouched.
            if (count > out.size() - filled) return UnpackResult::Overrun;
            if (offset >= in.size()) return UnpackResult::DataEnds;
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(filled), count, in[offset++]);
            filled += count;
        }
    }
    return UnpackResult::Ok;
}

}  // namespace ham4q::host
