// JPEG input through libjpeg-turbo, decoded as ImageMagick decodes it
// (libjpeg's defaults: the accurate integer IDCT and smooth chroma
// upsampling), baseline and progressive. Colour pictures are RGB, grey
// ones grayscale. Any warning of damaged or missing data refuses the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

inline bool HasJpegSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A JPEG whose header says CMYK or YCCK (an Adobe print file): libjpeg
// cannot make RGB of it, libvips converts it through its colour profile.
// False for a file whose header cannot be read.
bool IsCmykJpeg(std::span<const std::uint8_t> bytes);

// What DecodeJpeg would say of a damaged or cut file ("damaged JPEG file:
// Premature end of JPEG file", "truncated JPEG file"), found by decoding it
// at an eighth of its size a row at a time; empty when libjpeg finds no
// damage. For the other decoders of JPEG files (libvips's), so that a file
// is refused in the same words whichever read it.
std::string JpegDamage(std::span<const std::uint8_t> bytes);

// The decoded picture, or nullptr with `error` set ("damaged JPEG file:
// ...", "CMYK JPEG files are not supported", a size error). Throws
// std::bad_alloc when memory runs out.
std::unique_ptr<ImageSource> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string& error,
                                        const ImageLimits& limits = {});

}  // namespace ham4q::imaging
