// PSD input: the merged picture of grayscale and RGB documents of 8 or 16
// bits per channel, raw or PackBits, as ImageMagick reads it. Grey stays
// grayscale; extra channels (alpha) are dropped. CMYK, indexed, bitmap,
// duotone, Lab and multichannel documents, 32-bit channels,
// ZIP compression and large documents (PSB) are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

class BlockReader;

inline bool HasPsdSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == '8' && bytes[1] == 'B' && bytes[2] == 'P' && bytes[3] == 'S';
}

// Whether the size in its header is within `limits`, read before
// the rest of the file: false with `error` the size error DecodePsd
// gives; true too when the header cannot be read or is not one the
// decoder takes (which then says why).
bool PsdSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error);

// The merged picture, or nullptr with `error` set ("truncated PSD file",
// "damaged PSD file: ...", "unsupported PSD ...", a size error).
std::unique_ptr<ImageSource> DecodePsd(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
