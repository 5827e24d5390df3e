/*
 * Words the refusal of a picture size, testing for sides below 1 first, so 0 x 40000 has no
 * pixels.
 */
#include "host/imaging/image_limits.h"

namespace ham4q::host {

std::string ImageSizeError(long width, long height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width < 1 || height < 1) return "image is " + size + "; it has no pixels";
    return "image is " + size + "; at most " + std::to_string(kMaxImageSide) + " per side";
}

}  // namespace ham4q::host
