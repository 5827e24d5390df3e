// Decoding an IFF ILBM picture in the HAM6 or HAM8 display mode to 8-bit
// RGB, as the chip set it is shown on shows it (display/ham_display.h):
// HAM6 by default as OCS, HAM8 always as AGA. With no colour map, colour
// i is the gray level i * 255 / (2^bits - 1), rounded down, as netpbm's
// ilbmtoppm makes it. On AGA with an 8-bit CMAP the pixels are those of
// ilbmtoppm wherever a row starts with a base colour or colour 0 is black.
// Per-row palettes (SHAM, CTBL or PCHG before the BODY) give each row its
// registers; a chunk that is short, names rows the picture does not have
// or changes registers the mode does not have is refused, as are PCHG's
// compressed changes. Files that are not HAM ILBM pictures, or are
// damaged, are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/display/ham_display.h"
#include "host/imaging/rgb_image.h"

namespace ham4q::imaging {

struct HamPicture {
    RgbImage image;
    display::HamDisplay shownOn;  // the chip set and planes it was decoded for
};

// The error DecodeHamPicture gives when the picture does not fit in memory.
inline constexpr const char* kNoMemoryForHamPicture = "not enough memory for the picture";

// The picture as `chips` shows it (default: the file's own chip set), or
// nullopt with `error` naming what is wrong; OCS refuses a HAM8 file.
std::optional<HamPicture> DecodeHamPicture(std::span<const std::uint8_t> file, std::optional<display::ChipSet> chips,
                                           std::string& error);

// The picture as the file's own chip set shows it.
std::optional<RgbImage> DecodeHamIlbm(std::span<const std::uint8_t> file, std::string& error,
                                      std::optional<display::ChipSet> chips = std::nullopt);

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
std::optional<HamPicture> ReadHamPicture(const std::string& path, std::optional<display::ChipSet> chips,
                                         std::string& error);
std::optional<RgbImage> ReadHamIlbm(const std::string& path, std::string& error,
                                    std::optional<display::ChipSet> chips = std::nullopt);

}  // namespace ham4q::imaging
