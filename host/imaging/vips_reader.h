// The formats read through libvips's own loaders: TIFF, WebP, HEIF and
// AVIF, JPEG 2000 and JPEG XL.  Each is loaded by its named loader (never
// by a guess of libvips's), with every warning of damaged or missing data
// taken as an error, and its size is checked before any pixel is decoded.
// Pictures become 8-bit grayscale or RGB, alpha dropped, as `vips copy
// FILE out.ppm` writes them (16-bit samples rounded exactly), and of at
// most the command's pixel limit.
// This code is the libvips module's (see vips_library.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"
#include "host/imaging/vips_library.h"

using VipsImage = struct _VipsImage;

namespace ham4q::imaging {

// A libvips picture and the bytes it reads from (a file's, or pixels).
class VipsPicture {
  public:
    VipsPicture() = default;
    VipsPicture(VipsImage* image, std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    ~VipsPicture();
    VipsPicture(VipsPicture&& other) noexcept;
    VipsPicture& operator=(VipsPicture&& other) noexcept;
    VipsPicture(const VipsPicture&) = delete;
    VipsPicture& operator=(const VipsPicture&) = delete;

    VipsImage* get() const { return image_; }
    explicit operator bool() const { return image_ != nullptr; }
    // A new picture made from this one (the bytes are kept).
    VipsPicture Then(VipsImage* next) const { return VipsPicture(next, bytes_); }
    // The bytes read from, or nullptr.
    const std::vector<std::uint8_t>* Bytes() const { return bytes_.get(); }

  private:
    VipsImage* image_ = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

// Starts libvips once per process (loaders only: no operation cache).
void StartVips();

// libvips's last error on one line, and cleared.
std::string TakeVipsError();

struct VipsLoadOptions {
    int jpegShrink = 1;       // 1, 2, 4 or 8: libjpeg's DCT scaling, or libwebp's scaler for a WebP
    bool sequential = false;  // rows are read once, top to bottom
    ImageLimits limits;       // held against the decoded (scaled) size
};

// The picture's header, its pixels still in the file: nullptr-holding with
// `error` set for a file of none of the formats, or whose header is
// damaged or names a size past the side limit or `options.limits`.  JPEG too, for the scaled path.
VipsPicture LoadWithVips(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const VipsLoadOptions& options,
                         std::string& error);

// Decodes `picture` into memory as 8-bit grayscale or RGB, reporting the
// rows done as it goes.  nullptr with `error` when decoding fails (a cut or
// damaged file) or the picture is CMYK or of another sample format.
// Throws std::bad_alloc when memory runs out.
std::unique_ptr<MemoryImage> DecodeVipsPicture(const VipsPicture& picture, std::string& error,
                                               const std::function<void(int done, int total)>& progress = {});

}  // namespace ham4q::imaging
