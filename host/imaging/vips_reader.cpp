#include "host/imaging/vips_reader.h"

#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "host/imaging/image_limits.h"
#include "host/imaging/jpeg_reader.h"
#include "host/imaging/sample_scaling.h"
#include "host/imaging/vips_formats.h"

namespace ham4q::imaging {
namespace {

// The loader of each format; all take the bytes and then their options.
using BufferLoader = int (*)(void*, std::size_t, VipsImage**, ...);

BufferLoader LoaderOf(VipsFormat format) {
    switch (format) {
        case VipsFormat::Tiff: return vips_tiffload_buffer;
        case VipsFormat::Webp: return vips_webpload_buffer;
        case VipsFormat::Heif: return vips_heifload_buffer;
        case VipsFormat::Jpeg2000: return vips_jp2kload_buffer;
        case VipsFormat::JpegXl: return vips_jxlload_buffer;
        case VipsFormat::Jpeg: return vips_jpegload_buffer;
        case VipsFormat::None: break;
    }
    return nullptr;
}

VipsImage* Load(VipsFormat format, std::span<const std::uint8_t> bytes, const VipsLoadOptions& options) {
    void* data = const_cast<std::uint8_t*>(bytes.data());
    const VipsAccess access = options.sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
    const gboolean inMemory = format != VipsFormat::Tiff;
    VipsImage* out = nullptr;
    const BufferLoader load = LoaderOf(format);
    // Loaders that decode the whole picture at once (WebP, HEIF, JPEG 2000,
    // JPEG XL) are told to keep it in memory: libvips would otherwise
    // write a picture over 100 MB to a temporary file in $TMPDIR, as large
    // again as the picture, and a full $TMPDIR would look like a damaged
    // file.  A TIFF is read strip by strip: in memory, it would be held
    // whole (twice the memory).
    //
    // JPEG and WebP are decoded at the reduced size by their decoders
    // (libjpeg's DCT scaling, libwebp's scaler): the full size is never held.
    const int failed = format == VipsFormat::Jpeg ? load(data, bytes.size(), &out, "fail_on", VIPS_FAIL_ON_WARNING,
                                                         "access", access, "shrink", options.jpegShrink, nullptr)
                       : format == VipsFormat::Webp && options.jpegShrink > 1
                           ? load(data, bytes.size(), &out, "fail_on", VIPS_FAIL_ON_WARNING, "access", access, "memory",
                                  inMemory, "scale", 1.0 / options.jpegShrink, nullptr)
                           : load(data, bytes.size(), &out, "fail_on", VIPS_FAIL_ON_WARNING, "access", access, "memory",
                                  inMemory, nullptr);
    return failed == 0 ? out : nullptr;
}

// libvips passes some of its decoders' complaints on as warnings only
// (libtiff's "IO error during reading of ...; tag ignored", a JPEG 2000
// tile "error in tile 0 x 0"): a warning that names an error means data
// was lost, and refuses the file like an error.  Other warnings (a colour
// profile ignored) are dropped.
std::mutex damageLock;
std::string damageSeen;

void OnVipsWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    const std::string text = message ? message : "";
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("error") == std::string::npos && lower.find("corrupt") == std::string::npos &&
        lower.find("truncat") == std::string::npos)
        return;
    std::lock_guard hold(damageLock);
    if (damageSeen.empty()) damageSeen = text;
}

// The damage reported since the last call, if any.
std::string TakeDamage() {
    std::lock_guard hold(damageLock);
    return std::exchange(damageSeen, {});
}

// libvips's reason for refusing `bytes`, or for a JPEG libjpeg's, in the
// words the JPEG reader uses: a file is refused in the same words whether
// it is read for a screen (by libvips) or not (by libjpeg).
std::string DamageOf(const std::vector<std::uint8_t>* bytes, std::string reason) {
    if (!bytes || !HasJpegSignature(*bytes)) return reason;
    std::string inLibjpegsWords = JpegDamage(*bytes);
    return inLibjpegsWords.empty() ? reason : inLibjpegsWords;
}

constexpr std::size_t kReservedAtOnce = std::size_t{256} << 20;

// Rows asked for at a time while decoding.
constexpr int kStripRows = 64;

// One band layout of 8-bit output: how many colour bands to keep of a
// grey or RGB picture.
int ColourBands(const VipsImage* image) {
    switch (image->Bands) {
        case 1:
        case 2: return 1;
        case 3:
        case 4: return 3;
        default: return 0;
    }
}

// Pictures whose bands are already grey or RGB samples.
bool IsGreyOrRgb(VipsInterpretation type) {
    return type == VIPS_INTERPRETATION_B_W || type == VIPS_INTERPRETATION_GREY16 || type == VIPS_INTERPRETATION_sRGB ||
           type == VIPS_INTERPRETATION_RGB16 || type == VIPS_INTERPRETATION_RGB;
}

const char* ColourSpaceName(const VipsImage* image) {
    const char* name = vips_enum_nick(VIPS_TYPE_INTERPRETATION, image->Type);
    return name ? name : "unknown";
}

// `picture` in sRGB (or grey): CMYK through its embedded ICC profile, or
// libvips's standard CMYK profile when it has none (libvips's JPEG loader
// has already undone Adobe's inverted samples); CIELAB, XYZ and the other
// colour spaces libvips knows by its conversions; a packed (LABQ) picture
// unpacked first.  Anything else is refused with its colour space named:
// its bands are never taken as RGB.
VipsPicture ToSrgb(VipsPicture picture, VipsFormat format, std::string& error) {
    VipsImage* image = picture.get();
    if (image->Coding == VIPS_CODING_NONE && IsGreyOrRgb(image->Type) && ColourBands(image) != 0) return picture;
    const bool cmyk = image->Type == VIPS_INTERPRETATION_CMYK && image->Coding == VIPS_CODING_NONE && image->Bands >= 4;
    const bool known = image->Coding != VIPS_CODING_NONE ||
                       (vips_colourspace_issupported(image) && image->Type != VIPS_INTERPRETATION_MULTIBAND &&
                        image->Type != VIPS_INTERPRETATION_CMYK);
    if (!cmyk && !known) {
        error =
            std::string(NameOf(format)) + " files in the " + ColourSpaceName(image) + " colour space are not supported";
        return {};
    }
    VipsImage* next = nullptr;
    const int failed = cmyk ? vips_icc_transform(image, &next, "srgb", "input_profile", "cmyk", "embedded", TRUE,
                                                 "intent", VIPS_INTENT_RELATIVE, nullptr)
                            : vips_colourspace(image, &next, VIPS_INTERPRETATION_sRGB, nullptr);
    if (failed != 0) {
        error = std::string("cannot convert the ") + NameOf(format) + " picture to sRGB: " + TakeVipsError();
        return {};
    }
    VipsPicture converted = picture.Then(next);
    if (converted.get()->Coding != VIPS_CODING_NONE || ColourBands(converted.get()) == 0) {
        error = std::string(NameOf(format)) + " files of this colour layout are not supported";
        return {};
    }
    return converted;
}

}  // namespace

VipsPicture::VipsPicture(VipsImage* image, std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : image_(image), bytes_(std::move(bytes)) {}

VipsPicture::~VipsPicture() {
    if (image_) g_object_unref(image_);
}

VipsPicture::VipsPicture(VipsPicture&& other) noexcept
    : image_(std::exchange(other.image_, nullptr)), bytes_(std::move(other.bytes_)) {}

VipsPicture& VipsPicture::operator=(VipsPicture&& other) noexcept {
    if (this != &other) {
        if (image_) g_object_unref(image_);
        image_ = std::exchange(other.image_, nullptr);
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void StartVips() {
    static std::once_flag started;
    std::call_once(started, [] {
        vips_init("ham4q");
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, OnVipsWarning, nullptr);
        // Each picture is read once: nothing is worth keeping.
        vips_cache_set_max(0);
        vips_leak_set(FALSE);
    });
}

std::string TakeVipsError() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

VipsPicture LoadWithVips(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const VipsLoadOptions& options,
                         std::string& error) {
    StartVips();
    const VipsFormat format = FormatOf(*bytes);
    if (format == VipsFormat::None) {
        error = "unsupported image format";
        return {};
    }
    TakeDamage();
    VipsImage* image = Load(format, *bytes, options);
    if (image) {
        if (std::string damage = TakeDamage(); !damage.empty()) {
            g_object_unref(image);
            image = nullptr;
            vips_error("ham4q", "%s", damage.c_str());
        }
    }
    if (!image) {
        error = DamageOf(bytes.get(), std::string("damaged ") + NameOf(format) + " file: " + TakeVipsError());
        return {};
    }
    VipsPicture picture(image, std::move(bytes));
    // The size a scaled JPEG or WebP is decoded at is a fraction of its header's.
    const long scale = format == VipsFormat::Jpeg || format == VipsFormat::Webp ? options.jpegShrink : 1;
    if (!FitsImageLimits(image->Xsize * scale, image->Ysize * scale)) {
        error = ImageSizeError(image->Xsize * scale, image->Ysize * scale);
        return {};
    }
    if (!CheckImageSize(image->Xsize, image->Ysize, options.limits, error)) return {};
    picture = ToSrgb(std::move(picture), format, error);
    if (!picture) return {};
    image = picture.get();
    if (image->BandFmt != VIPS_FORMAT_UCHAR && image->BandFmt != VIPS_FORMAT_USHORT) {
        error = std::string(NameOf(format)) + " files of this sample format are not supported";
        return {};
    }
    return picture;
}

std::unique_ptr<MemoryImage> DecodeVipsPicture(const VipsPicture& picture, std::string& error,
                                               const std::function<void(int done, int total)>& progress) {
    VipsImage* image = picture.get();
    const int bands = ColourBands(image);
    const bool wide = image->BandFmt == VIPS_FORMAT_USHORT;
    ImageFormat format;
    format.width = image->Xsize;
    format.height = image->Ysize;
    format.mode = bands == 1 ? ColorMode::Grayscale : ColorMode::Rgb;
    const std::size_t rowBytes = format.RowBytes();
    std::vector<std::uint8_t> pixels;
    // Filled as strips are decoded.  Up to 256 MB it is reserved at once,
    // so the picture is never copied; a larger one grows as its rows come,
    // so that a header claiming a huge picture in a small file takes no
    // memory before its data is found missing.
    const std::size_t total = rowBytes * static_cast<std::size_t>(format.height);
    if (total <= kReservedAtOnce) pixels.reserve(total);
    VipsRegion* region = vips_region_new(image);
    if (!region) throw std::bad_alloc();
    for (int top = 0; top < format.height; top += kStripRows) {
        const int rows = std::min(kStripRows, format.height - top);
        VipsRect strip{0, top, format.width, rows};
        const bool failed = vips_region_prepare(region, &strip) != 0;
        const std::string damage = TakeDamage();
        if (failed || !damage.empty()) {
            g_object_unref(region);
            error = DamageOf(picture.Bytes(), "damaged or cut file: " + (failed ? TakeVipsError() : damage));
            return nullptr;
        }
        pixels.resize(rowBytes * static_cast<std::size_t>(top + rows));
        std::uint8_t* out = pixels.data() + rowBytes * static_cast<std::size_t>(top);
        for (int y = top; y < top + rows; ++y) {
            const VipsPel* in = VIPS_REGION_ADDR(region, 0, y);
            for (int x = 0; x < format.width; ++x) {
                for (int band = 0; band < bands; ++band) {
                    const std::size_t at = static_cast<std::size_t>(x) * image->Bands + band;
                    *out++ = wide ? Scale16ToByte(reinterpret_cast<const std::uint16_t*>(in)[at]) : in[at];
                }
            }
        }
        if (progress) progress(top + rows, format.height);
    }
    g_object_unref(region);
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

std::unique_ptr<ImageSource> DecodeWithVips(std::vector<std::uint8_t> bytes, std::string& error,
                                            const ImageLimits& limits) {
    auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // Read once, top to bottom, strip by strip: libvips keeps no copy of
    // the decoded picture (in memory or in a temporary file) besides ours.
    VipsPicture picture = LoadWithVips(std::move(held), {.sequential = true, .limits = limits}, error);
    if (!picture) return nullptr;
    return DecodeVipsPicture(picture, error);
}

}  // namespace ham4q::imaging
