// The largest picture the host handles. The module keeps sizes in 16-bit
// signed fields, so nothing wider or taller than 32767 pixels is read; and
// the command reads at most `maxPixels` pixels, by default far fewer than
// the module's 32767 x 32767, so that a small file claiming a huge
// picture is refused before it can take gigabytes of memory.
#pragma once

#include <cstdint>
#include <string>

namespace ham4q::imaging {

inline constexpr long kMaxImageSide = 32767;

// The module's own limit, 32767 x 32767 (about 1.07 gigapixels).
inline constexpr std::uint64_t kMostPixels = std::uint64_t{kMaxImageSide} * kMaxImageSide;

// 256 megapixels (16384 x 16384): above any camera's picture; an RGB
// picture of this size takes 768 MB decoded.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 28;

struct ImageLimits {
    std::uint64_t maxPixels = kDefaultMaxPixels;
};

inline bool FitsImageLimits(long width, long height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// "image is W x H pixels; at most 32767 per side" (or "...has no pixels").
std::string ImageSizeError(long width, long height);

// Whether a picture of width x height is read under `limits`; false with
// `error` set to the side error above or "image is W x H pixels (N); the
// command reads at most M pixels (--max-pixels raises it up to the
// module's 32767 x 32767)". Every reader asks before it allocates.
bool CheckImageSize(long width, long height, const ImageLimits& limits, std::string& error);

}  // namespace ham4q::imaging
