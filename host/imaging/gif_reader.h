// GIF input through giflib: the first frame at its own size, as RGB. The
// transparent index keeps its palette colour (alpha is not used).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

class BlockReader;

inline bool HasGifSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8' &&
           (bytes[4] == '7' || bytes[4] == '9') && bytes[5] == 'a';
}

// Whether the first frame's size (its descriptor, past
// the colour table and extensions) is within `limits`, read before
// the rest of the file: false with `error` the size error DecodeGif
// gives; true too when the header cannot be read or is not one the
// decoder takes (which then says why).
bool GifSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error);

// The first frame, or nullptr with `error` set ("truncated GIF file",
// "damaged GIF file: ...", a size error). Throws std::bad_alloc when
// memory runs out.
std::unique_ptr<ImageSource> DecodeGif(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
