// PNG input through libpng: palette pictures stay indexed with their
// palette, grayscale (with or without alpha) stays grayscale, the rest is
// RGB. Alpha is dropped, 16-bit samples are rounded to 8 bits, and depths
// below 8 bits are widened to one byte per sample.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/image_source.h"

namespace ham4q::host {

inline bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// The decoded picture, or nullptr with `error` set ("not a PNG file",
// "truncated PNG file", "damaged PNG file: ...", a size error).
std::unique_ptr<ImageSource> DecodePng(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ham4q::host
