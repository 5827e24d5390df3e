#include "host/imaging/image_reader.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "host/imaging/block_reader.h"
#include "host/imaging/bmp_reader.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/gif_reader.h"
#include "host/imaging/jpeg_reader.h"
#include "host/imaging/png_reader.h"
#include "host/imaging/pnm_reader.h"
#include "host/imaging/psd_reader.h"
#include "host/imaging/tga_reader.h"
#include "host/imaging/vips_formats.h"
#include "host/imaging/vips_library.h"

namespace ham4q::imaging {
namespace {

bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// A format's reader takes the input where it needs its bytes (`streamed`),
// the whole file in memory (`whole`), which is given back once the picture
// is decoded, or the whole file to keep (`owned`: libvips decodes from it
// as the rows are asked for).
using StreamedReader = std::unique_ptr<ImageSource> (*)(std::unique_ptr<InputBytes>, std::string&, const ImageLimits&);
using WholeReader = std::unique_ptr<ImageSource> (*)(std::span<const std::uint8_t>, std::string&, const ImageLimits&);
using OwnedReader = std::unique_ptr<ImageSource> (*)(std::vector<std::uint8_t>, std::string&, const ImageLimits&);

// A format held whole checks the size its header claims before the rest
// of the file is read (`sizeFits`), so that a small header claiming a
// picture over the limits, padded to a gigabyte, is refused at once.
using SizeCheck = bool (*)(BlockReader&, const ImageLimits&, std::string&);

struct PictureFormat {
    bool (*matches)(std::span<const std::uint8_t> head);
    StreamedReader streamed;
    WholeReader whole;
    OwnedReader owned = nullptr;
    SizeCheck sizeFits = nullptr;
};

std::unique_ptr<ImageSource> ReadPng(std::unique_ptr<InputBytes> input, std::string& error, const ImageLimits& limits) {
    PngReadOptions options;
    options.limits = limits;
    return OpenPng(std::move(input), error, options);
}

std::unique_ptr<ImageSource> ReadPnm(std::unique_ptr<InputBytes> input, std::string& error, const ImageLimits& limits) {
    return OpenPnm(std::move(input), error, kReadBlockBytes, limits);
}

// CMYK and YCCK JPEGs are converted to RGB by libvips, through their
// colour profile; libjpeg reads the others.
std::unique_ptr<ImageSource> ReadJpeg(std::span<const std::uint8_t> bytes, std::string& error,
                                      const ImageLimits& limits) {
    if (IsCmykJpeg(bytes)) return DecodeWithVips({bytes.begin(), bytes.end()}, error, limits);
    return DecodeJpeg(bytes, error, limits);
}

// Every format read, told by its first bytes and tried in this order.
// TGA has no signature, so it comes last, on a plausible header; no other
// signature starts with PNM's 'P'.
constexpr PictureFormat kPng = {HasPngSignature, ReadPng, nullptr};
constexpr PictureFormat kFormats[] = {
    kPng,
    {HasJpegSignature, nullptr, ReadJpeg},
    {HasGifSignature, nullptr, DecodeGif, nullptr, GifSizeFits},
    {HasBmpSignature, nullptr, DecodeBmp, nullptr, BmpSizeFits},
    {HasPsdSignature, nullptr, DecodePsd, nullptr, PsdSizeFits},
    {HasVipsFormatSignature, nullptr, nullptr, DecodeWithVips, VipsSizeFits},
    {HasPnmSignature, ReadPnm, nullptr},
    {LooksLikeTga, nullptr, DecodeTga, nullptr, TgaSizeFits},
};

// The first bytes hold every signature above; a TGA header is 18 bytes.
constexpr std::size_t kSignatureBytes = 18;

// A file named .png (`namedPng`) goes to libpng whatever it holds, so a
// damaged one is reported as a damaged PNG.
const PictureFormat* FormatOf(std::span<const std::uint8_t> head, bool namedPng) {
    if (namedPng) return &kPng;
    for (const PictureFormat& format : kFormats)
        if (format.matches(head)) return &format;
    return nullptr;
}

// Headers are small: a block of this size holds most in one read.
constexpr std::size_t kHeaderBlockBytes = 4096;

constexpr const char* kUnsupported = "unsupported image format";

// The format is told from the input's first bytes before anything more is
// read, so that an unknown input (a device, a stream that never ends) is
// refused at once.
std::unique_ptr<ImageSource> OpenPicture(const std::string& path, const ImageLimits& limits, std::string& error) {
    const PictureFormat* format = nullptr;
    const HeadCheck head{kSignatureBytes, [&](std::span<const std::uint8_t> first, std::string& why) {
                             format = FormatOf(first, HasPngExtension(path));
                             if (!format) why = kUnsupported;
                             return format != nullptr;
                         }};
    auto input = OpenInput(path, error, kMaxInputBytes, head);
    if (!input) return nullptr;
    if (format->streamed) return format->streamed(std::move(input), error, limits);
    if (format->sizeFits) {
        BlockReader header(*input, kHeaderBlockBytes);
        if (!format->sizeFits(header, limits, error)) return nullptr;
    }
    auto bytes = input->TakeAll(error);
    input.reset();
    if (!bytes) return nullptr;
    return format->owned ? format->owned(std::move(*bytes), error, limits) : format->whole(*bytes, error, limits);
}

}  // namespace

std::unique_ptr<ImageSource> DecodeImage(std::span<const std::uint8_t> bytes, bool namedPng, std::string& error,
                                         const ImageLimits& limits) {
    const PictureFormat* format = FormatOf(bytes.first(std::min(bytes.size(), kSignatureBytes)), namedPng);
    if (!format) {
        error = kUnsupported;
        return nullptr;
    }
    if (format->owned) return format->owned({bytes.begin(), bytes.end()}, error, limits);
    if (format->whole) return format->whole(bytes, error, limits);
    return format->streamed(std::make_unique<MemoryInput>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), error,
                            limits);
}

OpenedImage OpenImage(const std::string& path, const ImageLimits& limits) {
    OpenedImage opened;
    try {
        opened.image = OpenPicture(path, limits, opened.error);
    } catch (const std::bad_alloc&) {
        opened.image.reset();
        opened.failure = OpenFailure::OutOfMemory;
        opened.error = "not enough memory for the image";
        return opened;
    }
    if (!opened.image) opened.failure = OpenFailure::Unreadable;
    return opened;
}

std::unique_ptr<ImageSource> OpenImage(const std::string& path, std::string& error, const ImageLimits& limits) {
    OpenedImage opened = OpenImage(path, limits);
    error = opened.error;
    return std::move(opened.image);
}

}  // namespace ham4q::imaging
