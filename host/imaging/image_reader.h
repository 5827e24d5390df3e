// Opening any supported input picture, its format chosen by the file's
// contents: PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib), our own
// readers for PNM/PAM, BMP, TGA and PSD, and libvips's loaders for TIFF,
// WebP, HEIF/AVIF, JPEG 2000 and JPEG XL. Nothing else reaches a decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

enum class OpenFailure { None, Unreadable, OutOfMemory };

struct OpenedImage {
    std::unique_ptr<ImageSource> image;
    OpenFailure failure = OpenFailure::None;
    std::string error;    // why there is no image
    int orientation = 1;  // the EXIF orientation the picture was turned upright from
};

// The picture at `path` ("-" is standard input), of at most
// `limits.maxPixels` pixels. Without one, `failure` says whether the file
// could not be read or memory ran out, and `error` names the reason (for
// example "cannot open: No such file or directory", "is a directory",
// "empty file", "truncated PNG file", "unsupported image format", "image
// is 40000 x 40000 pixels; at most 32767 per side"). The format is told
// from the first bytes: an input of no known format is refused before
// more of it is read.
OpenedImage OpenImage(const std::string& path, const ImageLimits& limits = {});

// The same for callers that only need the reason.
std::unique_ptr<ImageSource> OpenImage(const std::string& path, std::string& error, const ImageLimits& limits = {});

// Decodes a picture held in memory. A file named .png (`namedPng`) goes to
// libpng whatever it holds, so a damaged one is reported as a damaged PNG.
// Throws std::bad_alloc when memory runs out.
std::unique_ptr<ImageSource> DecodeImage(std::span<const std::uint8_t> bytes, bool namedPng, std::string& error,
                                         const ImageLimits& limits = {});

}  // namespace ham4q::imaging
