// libvips and the hundred libraries it brings are loaded only when a
// picture needs them: the formats it reads (TIFF, WebP, HEIF/AVIF, JPEG
// 2000, JPEG XL) and scaling to a screen.  That code is built as a module
// of its own, libham4q-vips.so, beside the program (in the build tree) or
// beside the export modules (installed); the functions below load it on
// their first call and pass the work to it.  A command that needs none of
// it starts as fast and small as without libvips.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_source.h"
#include "host/imaging/rgb_image.h"

namespace ham4q::host {

struct ScreenTarget;

// The whole file of one of libvips's formats decoded, for image_reader;
// nullptr with `error` set when it is damaged, larger than `limits`, or
// the module is missing.
std::unique_ptr<ImageSource> DecodeWithVips(std::vector<std::uint8_t> bytes, std::string& error,
                                            const ImageLimits& limits);

// What the module offers: its own versions of the functions above and of
// screen_scaler.h's.
struct VipsEntries {
    std::unique_ptr<ImageSource> (*decode)(std::vector<std::uint8_t> bytes, std::string& error,
                                           const ImageLimits& limits);
    OpenedImage (*openForScreen)(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                                 const std::function<void(int done, int total)>& progress);
    std::optional<RgbImage> (*shownAtAspect)(const RgbImage& picture, double pixelAspect, std::string& error);
    OpenedImage (*fitForScreen)(std::unique_ptr<ImageSource> source, const ScreenTarget& target,
                                const std::function<void(int done, int total)>& progress);
};

}  // namespace ham4q::host

// The module's one export.
extern "C" const ham4q::host::VipsEntries* ham4q_vips_entries();
