// The largest picture the host handles: the module keeps sizes in 16-bit
// signed fields, so nothing wider or taller than 32767 pixels is read.
#pragma once

#include <string>

namespace ham4q::host {

inline constexpr long kMaxImageSide = 32767;

inline bool FitsImageLimits(long width, long height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// "image is W x H pixels; at most 32767 per side" (or "...has no pixels").
std::string ImageSizeError(long width, long height);

}  // namespace ham4q::host
