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
#include "host/imaging/vips_formats.h"
#include "host/imaging/vips_library.h"

namespace ham4q::host {
namespace {

bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// The decoders that need the whole file in memory.
std::unique_ptr<ImageSource> DecodeWholeFile(std::span<const std::uint8_t> bytes, std::string& error) {
    if (HasJpegSignature(bytes)) return DecodeJpeg(bytes, error);
    if (HasGifSignature(bytes)) return DecodeGif(bytes, error);
    if (HasBmpSignature(bytes)) return DecodeBmp(bytes, error);
    if (HasPsdSignature(bytes)) return DecodePsd(bytes, error);
    if (HasVipsFormatSignature(bytes)) return DecodeWithVips({bytes.begin(), bytes.end()}, error);
    // TGA has no signature, so it is tried last, on a plausible header.
    if (LooksLikeTga(bytes)) return DecodeTga(bytes, error);
    error = "unsupported image format";
    return nullptr;
}

// The signatures that choose a decoder are in the first bytes; a TGA
// header is 18 bytes.
constexpr std::size_t kSignatureBytes = 18;

// PNG and PNM are read from the input where they need it; the other
// formats are decoded from the whole file, whose bytes are given back
// once the picture is decoded.
std::unique_ptr<ImageSource> OpenInputImage(std::unique_ptr<InputBytes> input, bool namedPng, std::string& error) {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(input->Size(), kSignatureBytes)));
    switch (input->ReadAt(0, head, error)) {
        case ReadOutcome::Ok: break;
        case ReadOutcome::Short: error = "empty file"; return nullptr;
        case ReadOutcome::Changed:
        case ReadOutcome::Failed: return nullptr;
    }
    if (HasPngSignature(head) || namedPng) return OpenPng(std::move(input), error);
    // Checked before PNM: none of their signatures starts with 'P'.
    if (HasJpegSignature(head) || HasGifSignature(head) || HasBmpSignature(head) || HasPsdSignature(head) ||
        !HasPnmSignature(head)) {
        auto bytes = input->TakeAll(error);
        input.reset();
        if (bytes && HasVipsFormatSignature(*bytes)) return DecodeWithVips(std::move(*bytes), error);
        return bytes ? DecodeWholeFile(*bytes, error) : nullptr;
    }
    return OpenPnm(std::move(input), error);
}

}  // namespace

std::unique_ptr<ImageSource> DecodeImage(std::span<const std::uint8_t> bytes, bool namedPng, std::string& error) {
    if (HasPngSignature(bytes) || namedPng) return DecodePng(bytes, error);
    if (HasJpegSignature(bytes) || HasGifSignature(bytes) || HasBmpSignature(bytes) || HasPsdSignature(bytes) ||
        !HasPnmSignature(bytes))
        return DecodeWholeFile(bytes, error);
    return DecodePnm(bytes, error);
}

OpenedImage OpenImage(const std::string& path) {
    OpenedImage opened;
    try {
        if (auto input = OpenInput(path, opened.error))
            opened.image = OpenInputImage(std::move(input), HasPngExtension(path), opened.error);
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
