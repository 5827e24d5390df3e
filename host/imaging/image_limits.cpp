/*
 * Checks a picture's claimed size, sides first and then the pixel count, and words the reason for
 * a refusal.
 */
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {

std::string ImageSizeError(long width, long height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Tested first, so 0 x 40000 is reported as having no pixels.
    if (width < 1 || height < 1) return "image is " + size + "; it has no pixels";
    return "image is " + size + "; at most " + std::to_string(kMaxImageSide) + " per side";
}

bool CheckImageSize(long width, long height, const ImageLimits& limits, std::string& error) {
    if (!FitsImageLimits(width, height)) {
        error = ImageSizeError(width, height);
        return false;
    }
    // Both sides are now within 1 to 32767, so the casts keep their values and the product cannot
    // overflow.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // A count equal to the limit passes, as 16384 x 16384 does by default, and `error` is left
    // untouched.
    if (pixels <= limits.maxPixels) return true;
    error = "image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
            std::to_string(pixels) + "); the command reads at most " + std::to_string(limits.maxPixels) +
            " pixels (--max-pixels raises it up to the module's " + std::to_string(kMaxImageSide) + " x " +
            std::to_string(kMaxImageSide) + ")";
    return false;
}

}  // namespace ham4q::imaging
