/*
 * Decodes a picture held in memory in two passes through stb_image: the header is read first so
 * that the size limits can refuse it, then the pixels are decoded. The result is copied into a
 * vector for MemoryImage, so stb_image's own buffer can be freed on return. Every refusal returns
 * null with its reason in the error string.
 */
#include "host/imaging/stb_reader.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <vector>

#include "host/imaging/image_limits.h"

namespace ham4q::host {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::string StbReason() {
    // The reason can be null, and a std::string must not be built from a null pointer.
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown error";
}

bool IsPgm(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '5'; }

}  // namespace

std::unique_ptr<ImageSource> DecodeWithStb(std::span<const std::uint8_t> bytes, std::string& error) {
    // stb_image takes the length as an int, which the cast below would otherwise overflow.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "file too large";
        return nullptr;
    }
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header alone first: the size is checked before any pixel memory.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const std::string reason = StbReason();
        error = reason == "unknown image type" ? "unsupported image format" : "cannot decode image: " + reason;
        return nullptr;
    }
    if (!FitsImageLimits(width, height)) {
        error = ImageSizeError(width, height);
        return nullptr;
    }
    ImageFormat format;
    format.mode = IsPgm(bytes) ? ColorMode::Grayscale : ColorMode::Rgb;
    const int wanted = BytesPerPixel(format.mode);
    // Asking for a channel count makes stb_image convert to it, so the buffer holds that many
    // bytes per pixel; channels still receives the file's own count.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, wanted));
    if (!pixels) {
        error = "cannot decode image: " + StbReason();
        return nullptr;
    }
    if (!FitsImageLimits(width, height)) {  // the full decode may read another header than the probe
        error = ImageSizeError(width, height);
        return nullptr;
    }
    format.width = width;
    format.height = height;
    const std::size_t size = format.RowBytes() * static_cast<std::size_t>(height);
    return std::make_unique<MemoryImage>(format, std::vector<std::uint8_t>(pixels.get(), pixels.get() + size));
}

}  // namespace ham4q::host
