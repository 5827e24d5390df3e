// JPEG, BMP, GIF, TGA, PSD and binary PNM input through stb_image. A PGM
// stays grayscale; every other picture is read as RGB, alpha dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/image_source.h"

namespace ham4q::host {

// The decoded picture, or nullptr with `error` set ("unsupported image
// format", "cannot decode image: ...", a size error).
std::unique_ptr<ImageSource> DecodeWithStb(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ham4q::host
