// Decoding an IFF ILBM picture in the HAM6 display mode to 8-bit RGB, with
// the pixels netpbm's ilbmtoppm gives for the same file:
// - every row starts from black;
// - a base-colour code takes the colour map entry's bytes as they stand
//   (with no colour map, index i is the gray level 17 * i);
// - a modify code puts its 4-bit level into the high nibble of the one
//   component and keeps that component's low nibble.
// Files that are not HAM6 ILBM pictures, or are damaged, are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/imaging/rgb_image.h"

namespace ham4q::host {

// The picture, or nullopt with `error` naming what is wrong.
std::optional<RgbImage> DecodeHamIlbm(std::span<const std::uint8_t> file, std::string& error);

// The same for a file on disk; the file errors are those of ReadFileBytes.
std::optional<RgbImage> ReadHamIlbm(const std::string& path, std::string& error);

}  // namespace ham4q::host
