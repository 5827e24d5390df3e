#include "host/imaging/screen_scaler.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "host/imaging/file_bytes.h"
#include "host/imaging/jpeg_reader.h"
#include "host/imaging/orientation.h"
#include "host/imaging/rgb_image.h"
#include "host/imaging/vips_formats.h"
#include "host/imaging/vips_reader.h"

namespace ham4q::imaging {
namespace {

bool IsScreenSize(int width, int height, const ScreenTarget& target) {
    return width == target.width && height == target.height;
}

// The picture's file through the vips loaders, oriented and, for a JPEG,
// decoded as small as the screen allows; `limits` are held against that
// decoded size, so the first look at the header, which finds the size,
// takes any number of pixels.  `asMade` is set, and nothing loaded, for a picture upright
// and of the screen's size already.
VipsPicture LoadOriented(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ScreenTarget& target,
                         const ImageLimits& limits, bool& asMade, int& orientation, std::string& error) {
    VipsPicture header = LoadWithVips(bytes, {1, true, ImageLimits{kMostPixels}}, error);
    if (!header) return {};
    orientation = target.keepOrientation ? 1 : vips_image_get_orientation(header.get());
    int width = header.get()->Xsize, height = header.get()->Ysize;
    asMade = orientation == 1 && IsScreenSize(width, height, target);
    if (asMade) return {};
    if (SwapsSides(orientation)) std::swap(width, height);
    const int shrink = HasJpegSignature(*bytes) || FormatOf(*bytes) == VipsFormat::Webp
                           ? JpegShrinkFor(width, height, ScaledPictureSize(width, height, target))
                           : 1;
    // Turning the picture reads it out of order, so it is then held whole
    // (at its reduced size, for a JPEG).
    VipsPicture picture = LoadWithVips(bytes, {shrink, orientation == 1, limits}, error);
    if (!picture || orientation == 1) return picture;
    VipsImage* turned = nullptr;
    if (vips_autorot(picture.get(), &turned, nullptr) != 0) {
        error = "cannot orient the picture: " + TakeVipsError();
        return {};
    }
    return picture.Then(turned);
}

// The grey or RGB pixels of `opened`'s picture as a libvips image; the
// source is let go, and a row it could not read leaves its error instead.
VipsPicture PictureOfSource(OpenedImage& opened) {
    ImageSource& source = *opened.image;
    const ImageFormat format = source.Format();  // kept past the source
    std::vector<std::uint8_t> pixels;
    int bands = 3;
    if (format.mode == ColorMode::Grayscale) {
        bands = 1;
        pixels.resize(static_cast<std::size_t>(format.width) * format.height);
        for (int y = 0; y < format.height; ++y)
            source.ReadRow(y, std::span(pixels).subspan(static_cast<std::size_t>(y) * format.width, format.width));
    } else {
        pixels = ToRgb(source).pixels;
    }
    if (!source.RowError().empty()) {
        opened.error = std::string(source.RowError());
        opened.image.reset();
        return {};
    }
    opened.image.reset();
    // libvips reads the pixels where they are; the picture keeps them.
    auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    VipsImage* image = vips_image_new_from_memory(const_cast<std::uint8_t*>(held->data()), held->size(), format.width,
                                                  format.height, bands, VIPS_FORMAT_UCHAR);
    if (!image) throw std::bad_alloc();
    return VipsPicture(image, std::move(held));
}

// A picture of the other formats, through their own readers, as a libvips
// image of its grey or RGB pixels; left in `opened` as read when it has
// the screen's size.
VipsPicture LoadThroughReaders(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                               OpenedImage& opened) {
    opened = OpenImage(path, limits);
    if (!opened.image) return {};
    if (const int orientation = target.keepOrientation ? 1 : ExifOrientation(path); orientation != 1) {
        opened.image = TurnedUpright(*opened.image, orientation, opened.error);
        if (!opened.image) return {};
        opened.orientation = orientation;
    }
    if (IsScreenSize(opened.image->Format().width, opened.image->Format().height, target)) return {};
    return PictureOfSource(opened);
}

// `picture` without its alpha band, scaled and fitted to the screen.
VipsPicture FitToScreen(VipsPicture picture, const ScreenTarget& target, std::string& error) {
    VipsImage* image = picture.get();
    const int colourBands = image->Bands >= 3 ? 3 : 1;
    VipsImage* next = nullptr;
    // Each operation's result, `next`, becomes the picture.
    auto step = [&](int failed) {
        if (failed != 0) {
            error = "cannot scale the picture: " + TakeVipsError();
            picture = {};
            return false;
        }
        picture = picture.Then(next);
        image = next;
        return true;
    };
    if (image->Bands != colourBands && !step(vips_extract_band(image, &next, 0, "n", colourBands, nullptr))) return {};
    const ScaledSize scaled = ScaledPictureSize(image->Xsize, image->Ysize, target);
    if (scaled.width != image->Xsize || scaled.height != image->Ysize) {
        const double hscale = double(scaled.width) / image->Xsize;
        const double vscale = double(scaled.height) / image->Ysize;
        if (!step(vips_resize(image, &next, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, "gap", 0.0,
                              nullptr)))
            return {};
    }
    // The overflow cut at the centre, then the rest filled with black.
    const int keptWidth = std::min(image->Xsize, target.width), keptHeight = std::min(image->Ysize, target.height);
    if ((keptWidth != image->Xsize || keptHeight != image->Ysize) &&
        !step(vips_extract_area(image, &next, (image->Xsize - keptWidth) / 2, (image->Ysize - keptHeight) / 2,
                                keptWidth, keptHeight, nullptr)))
        return {};
    if ((keptWidth != target.width || keptHeight != target.height) &&
        !step(vips_embed(image, &next, (target.width - keptWidth) / 2, (target.height - keptHeight) / 2, target.width,
                         target.height, "extend", VIPS_EXTEND_BLACK, nullptr)))
        return {};
    return picture;
}

}  // namespace

std::optional<RgbImage> ShownAtAspect(const RgbImage& picture, double pixelAspect, std::string&) {
    if (std::abs(pixelAspect - 1.0) < 1e-9 || picture.width == 0 || picture.height == 0) return picture;
    StartVips();
    VipsImage* image = vips_image_new_from_memory(picture.pixels.data(), picture.pixels.size(), picture.width,
                                                  picture.height, 3, VIPS_FORMAT_UCHAR);
    if (!image) throw std::bad_alloc();
    VipsPicture source(image, nullptr);
    ScreenTarget target{picture.width, picture.height, 1.0, ScreenFit::Stretch};
    (pixelAspect > 1.0 ? target.width : target.height) =
        static_cast<int>(std::lround((pixelAspect > 1.0 ? picture.width * pixelAspect : picture.height / pixelAspect)));
    std::string error;
    VipsPicture shown = FitToScreen(std::move(source), target, error);
    std::unique_ptr<MemoryImage> decoded = shown ? DecodeVipsPicture(shown, error) : nullptr;
    if (!decoded) throw std::bad_alloc();  // only memory can fail on pixels in memory
    auto pixels = decoded->Pixels();
    return RgbImage{target.width, target.height, {pixels.begin(), pixels.end()}};
}

namespace {

// `picture` fitted to the screen and decoded into `opened`, or the reason
// it was not there; a picture that failed without a kind of failure is
// unreadable.
void FitAndDecode(VipsPicture picture, const ScreenTarget& target, OpenedImage& opened,
                  const std::function<void(int done, int total)>& progress) {
    if (picture) picture = FitToScreen(std::move(picture), target, opened.error);
    if (picture) opened.image = DecodeVipsPicture(picture, opened.error, progress);
    if (!opened.image && opened.failure == OpenFailure::None) opened.failure = OpenFailure::Unreadable;
}

OpenedImage OutOfMemory() { return {nullptr, OpenFailure::OutOfMemory, "not enough memory for the image"}; }

}  // namespace

OpenedImage FitForScreen(std::unique_ptr<ImageSource> source, const ScreenTarget& target,
                         const std::function<void(int done, int total)>& progress) {
    OpenedImage opened;
    opened.image = std::move(source);
    if (IsScreenSize(opened.image->Format().width, opened.image->Format().height, target)) return opened;
    try {
        StartVips();
        FitAndDecode(PictureOfSource(opened), target, opened, progress);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    return opened;
}

OpenedImage OpenForScreen(const std::string& path, const ScreenTarget& target, const ImageLimits& limits,
                          const std::function<void(int done, int total)>& progress) {
    OpenedImage opened;
    try {
        StartVips();
        VipsPicture picture;
        bool asMade = false;
        {
            // Only the formats libvips loads are held whole here; the
            // others are read by their own readers, as without a screen.
            auto input = OpenInput(path, opened.error);
            if (!input) {
                opened.failure = OpenFailure::Unreadable;
                return opened;
            }
            std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(input->Size(), 32)));
            if (input->ReadAt(0, head, opened.error) != ReadOutcome::Ok) {
                if (opened.error.empty()) opened.error = "empty file";
                opened.failure = OpenFailure::Unreadable;
                return opened;
            }
            if (HasJpegSignature(head) || HasVipsFormatSignature(head)) {
                auto bytes = input->TakeAll(opened.error);
                if (!bytes) {
                    opened.failure = OpenFailure::Unreadable;
                    return opened;
                }
                picture = LoadOriented(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), target,
                                       limits, asMade, opened.orientation, opened.error);
            } else {
                input.reset();
                picture = LoadThroughReaders(path, target, limits, opened);
            }
        }
        // A picture already made for the screen is decoded exactly, as
        // without a screen.
        if (asMade) return OpenImage(path, limits);
        if (opened.image) return opened;
        FitAndDecode(std::move(picture), target, opened, progress);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    return opened;
}

}  // namespace ham4q::imaging
