// Decoding an IFF ILBM picture in the HAM6 or HAM8 display mode to 8-bit
// RGB, with the pixels netpbm's ilbmtoppm gives for the same file. HAM6 has
// 6 planes and 4-bit levels, HAM8 8 planes and 6-bit levels; the top two
// bits of a code are its control (0 base colour, 1 blue, 2 red, 3 green):
// - every row starts from black;
// - a base-colour code takes the colour map entry's bytes as they stand
//   (with no colour map, index i is the gray level i * 255 / (2^bits - 1),
//   rounded down);
// - a modify code puts its level into the high bits of the one component
//   and keeps that component's remaining low bits (HAM6: the low nibble,
//   HAM8: the low two bits).
// Files that are not HAM ILBM pictures, or are damaged, are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/imaging/rgb_image.h"

namespace ham4q::host {

// The picture, or nullopt with `error` naming what is wrong.
std::optional<RgbImage> DecodeHamIlbm(std::span<const std::uint8_t> file, std::string& error);

// What a HAM picture's header says about its screen: BMHD's size, pixel
// aspect (xAspect:yAspect) and page size, and CAMG's display mode id.
struct IlbmScreen {
    int width, height;
    int xAspect, yAspect;
    int pageWidth, pageHeight;
    std::uint32_t modeId;
};
std::optional<IlbmScreen> ReadIlbmScreen(std::span<const std::uint8_t> file, std::string& error);

// The same for a file on disk; the file errors are those of ReadFileBytes.
std::optional<RgbImage> ReadHamIlbm(const std::string& path, std::string& error);

}  // namespace ham4q::host
