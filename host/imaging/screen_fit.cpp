// The sizes of a picture on a screen, apart from the scaling itself, so
// that they are at hand without libvips.
#include <algorithm>
#include <cmath>

#include "host/imaging/screen_scaler.h"

namespace ham4q::imaging {

ScaledSize ScaledPictureSize(int sourceWidth, int sourceHeight, const ScreenTarget& target) {
    if (target.fit == ScreenFit::Stretch) return {target.width, target.height};
    // In units of a screen line's height: the screen is width * aspect
    // wide, a source pixel is square.
    const double across = target.width * target.pixelAspect / sourceWidth;
    const double down = double(target.height) / sourceHeight;
    const double scale = target.fit == ScreenFit::Pad ? std::min(across, down) : std::max(across, down);
    int width = std::max(1, static_cast<int>(std::lround(sourceWidth * scale / target.pixelAspect)));
    int height = std::max(1, static_cast<int>(std::lround(sourceHeight * scale)));
    if (target.fit == ScreenFit::Pad) {
        width = std::min(width, target.width);
        height = std::min(height, target.height);
    } else {
        width = std::max(width, target.width);
        height = std::max(height, target.height);
    }
    return {width, height};
}

int JpegShrinkFor(int sourceWidth, int sourceHeight, ScaledSize scaled) {
    for (int shrink : {8, 4, 2})
        if ((sourceWidth + shrink - 1) / shrink >= 2 * scaled.width &&
            (sourceHeight + shrink - 1) / shrink >= 2 * scaled.height)
            return shrink;
    return 1;
}

}  // namespace ham4q::imaging
