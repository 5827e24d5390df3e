// The picture size a file's header states, read independently of the
// readers, for the formats whose header gives it at a fixed place: PNG,
// BMP, GIF (the logical screen), TGA, PSD, binary PNM and PAM, and JPEG
// (the first frame header).  Nothing when the header cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ham4q::fuzz {

struct StatedSize {
    long width = 0;
    long height = 0;
};

std::optional<StatedSize> HeaderSize(std::span<const std::uint8_t> bytes);

}  // namespace ham4q::fuzz
