// Writing an RGB picture as an 8-bit RGB PNG (the preview of a HAM file,
// the sample picture).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/imaging/rgb_image.h"

namespace ham4q::imaging {

// The PNG file's bytes, or nullopt with `error` set.
std::optional<std::vector<std::uint8_t>> EncodePng(const RgbImage& image, std::string& error);

// Encodes and writes the file; on failure `error` names the reason and no
// partial file is left behind.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace ham4q::imaging
