// A picture made for an Amiga screen: read with its EXIF orientation
// applied, scaled with libvips's Lanczos-3 so that its square pixels
// become the screen's (a circle stays a circle), and fitted to the screen
// by padding with black, cropping at the centre or stretching.  A JPEG is
// decoded at a half, quarter or eighth of its size (libjpeg's DCT
// scaling) when that still leaves at least twice the pixels the screen
// needs.  A picture upright and of the screen's size already is taken as
// made for it: it is decoded exactly as without a screen.  The opened
// picture's `orientation` tells what it was turned from.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/imaging/image_reader.h"
#include "host/imaging/rgb_image.h"

namespace ham4q::imaging {

enum class ScreenFit { Pad, Crop, Stretch };

struct ScreenTarget {
    int width = 0;
    int height = 0;
    double pixelAspect = 1.0;  // a screen pixel's width over its height
    ScreenFit fit = ScreenFit::Pad;
    bool keepOrientation = false;  // the pixels as stored, EXIF orientation ignored
};

// The size the picture takes on the screen before padding or cropping:
// the whole picture inside (Pad) or the screen covered (Crop), at least
// one pixel each way.
struct ScaledSize {
    int width, height;
};
ScaledSize ScaledPictureSize(int sourceWidth, int sourceHeight, const ScreenTarget& target);

// The largest of 1, 2, 4 and 8 by which a picture may be decoded smaller
// and still have twice the scaled size each way.
int JpegShrinkFor(int sourceWidth, int sourceHeight, ScaledSize scaled);

// `picture` as a screen of pixels `pixelAspect` wide for each high shows
// it, on square pixels: widened, or made taller, with Lanczos-3.
// nullopt with `error` set when libvips cannot be had.
std::optional<RgbImage> ShownAtAspect(const RgbImage& picture, double pixelAspect, std::string& error);

// The picture at `path`, made for `target`; `progress` hears the rows of
// the screen picture done.  The failures are those of OpenImage, with
// `limits` held against the size the picture is decoded at (a JPEG's
// scaled size).
OpenedImage OpenForScreen(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                          const std::function<void(int done, int total)>& progress);

// A picture already decoded (a host's own, as the GIMP plug-in gets it)
// made for `target` as OpenForScreen makes a file's: the source itself
// when it has the screen's size, else scaled and fitted.  Fails only for
// a row error of the source or out of memory.
OpenedImage FitForScreen(std::unique_ptr<ImageSource> source, const ScreenTarget& target,
                         const std::function<void(int done, int total)>& progress);

}  // namespace ham4q::imaging
