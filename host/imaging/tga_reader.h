// TGA input: colour-mapped, true-colour and grey pictures, uncompressed
// or run-length encoded, 8 to 32 bits, rows bottom-up or top-down as the
// header says (ImageMagick after auto-orientation, netpbm's tgatoppm). Grey pictures stay grayscale, the rest is RGB;
// alpha is dropped. Right-to-left and interleaved pictures are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

class BlockReader;

// TGA has no signature: a header whose fields all take valid values.
bool LooksLikeTga(std::span<const std::uint8_t> bytes);

// Whether the size in its header is within `limits`, read before
// the rest of the file: false with `error` the size error DecodeTga
// gives; true too when the header cannot be read or is not one the
// decoder takes (which then says why).
bool TgaSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error);

// The decoded picture, or nullptr with `error` set ("truncated TGA file",
// "damaged TGA file: ...", "unsupported TGA ...", a size error).
std::unique_ptr<ImageSource> DecodeTga(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
