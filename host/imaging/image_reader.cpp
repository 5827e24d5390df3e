#include "host/imaging/image_reader.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "host/imaging/bmp_reader.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/gif_reader.h"
#include "host/imaging/jpeg_reader.h"
#include "host/imaging/png_reader.h"
#include "host/imaging/pnm_reader.h"
#include "host/imaging/psd_reader.h"
#include "host/imaging/tga_reader.h"

namespace ham4q::host {
namespace {

bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

}  // namespace

std::unique_ptr<ImageSource> DecodeImage(std::span<const std::uint8_t> bytes, bool namedPng, std::string& error) {
    if (HasPngSignature(bytes) || namedPng) return DecodePng(bytes, error);
    if (HasJpegSignature(bytes)) return DecodeJpeg(bytes, error);
    if (HasGifSignature(bytes)) return DecodeGif(bytes, error);
    if (HasBmpSignature(bytes)) return DecodeBmp(bytes, error);
    if (HasPsdSignature(bytes)) return DecodePsd(bytes, error);
    if (HasPnmSignature(bytes)) return DecodePnm(bytes, error);
    // TGA has no signature, so it is tried last, on a plausible header.
    if (LooksLikeTga(bytes)) return DecodeTga(bytes, error);
    error = "unsupported image format";
    return nullptr;
}

OpenedImage OpenImage(const std::string& path) {
    OpenedImage opened;
    try {
        if (const auto bytes = ReadFileBytes(path, opened.error))
            opened.image = DecodeImage(*bytes, HasPngExtension(path), opened.error);
    } catch (const std::bad_alloc&) {
        opened.image.reset();
        opened.failure = OpenFailure::OutOfMemory;
        opened.error = "not enough memory for the image";
        return opened;
    }
    if (!opened.image) opened.failure = OpenFailure::Unreadable;
    return opened;
}

std::unique_ptr<ImageSource> OpenImage(const std::string& path, std::string& error) {
    OpenedImage opened = OpenImage(path);
    error = opened.error;
    return std::move(opened.image);
}

}  // namespace ham4q::host
