// The formats libvips's loaders read, told by their first bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "host/imaging/block_reader.h"
#include "host/imaging/image_limits.h"
#include "host/imaging/jpeg_reader.h"

namespace ham4q::imaging {

enum class VipsFormat { None, Tiff, Webp, Heif, Jpeg2000, JpegXl, Jpeg };

inline bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// An ISO media file whose major brand is a HEIF or AVIF one.
inline bool IsHeif(std::span<const std::uint8_t> bytes) {
    if (!StartsWith(bytes, 4, "ftyp")) return false;
    for (std::string_view brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif", "avis"})
        if (StartsWith(bytes, 8, brand)) return true;
    return false;
}

inline VipsFormat FormatOf(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (StartsWith(bytes, 0, "II*\0"sv) || StartsWith(bytes, 0, "MM\0*"sv)) return VipsFormat::Tiff;
    if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WEBP")) return VipsFormat::Webp;
    if (IsHeif(bytes)) return VipsFormat::Heif;
    if (StartsWith(bytes, 0, "\0\0\0\x0CjP  \r\n\x87\n"sv) || StartsWith(bytes, 0, "\xFF\x4F\xFF\x51"sv))
        return VipsFormat::Jpeg2000;
    if (StartsWith(bytes, 0, "\xFF\x0A"sv) || StartsWith(bytes, 0, "\0\0\0\x0CJXL \r\n\x87\n"sv))
        return VipsFormat::JpegXl;
    if (HasJpegSignature(bytes)) return VipsFormat::Jpeg;
    return VipsFormat::None;
}

inline const char* NameOf(VipsFormat format) {
    switch (format) {
        case VipsFormat::Tiff: return "TIFF";
        case VipsFormat::Webp: return "WebP";
        case VipsFormat::Heif: return "HEIF";
        case VipsFormat::Jpeg2000: return "JPEG 2000";
        case VipsFormat::JpegXl: return "JPEG XL";
        case VipsFormat::Jpeg: return "JPEG";
        case VipsFormat::None: break;
    }
    return "image";
}

// TIFF, WebP, HEIF/AVIF, JPEG 2000 or JPEG XL, told by the first 32 bytes.
inline bool HasVipsFormatSignature(std::span<const std::uint8_t> bytes) {
    const VipsFormat format = FormatOf(bytes);
    return format != VipsFormat::None && format != VipsFormat::Jpeg;
}

// Whether the size a TIFF's first directory gives (the picture libvips
// loads) is within `limits`, read before the rest of the file: false with
// the size error libvips's decoding would give. True too for the other
// formats, and when the directory cannot be read or has no size (libvips
// then says why).
inline bool VipsSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error) {
    const auto head = in.Bytes(0, 8);
    if (head.empty() || FormatOf(head) != VipsFormat::Tiff) return true;
    const bool little = head[0] == 'I';
    auto u16 = [little](std::span<const std::uint8_t> b, std::size_t at) {
        return static_cast<std::uint32_t>(little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1]);
    };
    auto u32 = [&](std::span<const std::uint8_t> b, std::size_t at) {
        return little ? u16(b, at) | u16(b, at + 2) << 16 : u16(b, at) << 16 | u16(b, at + 2);
    };
    const std::uint64_t directory = u32(head, 4);
    const auto count = in.Bytes(directory, 2);
    if (count.empty()) return true;
    const std::size_t entries = u16(count, 0);
    const auto table = in.Bytes(directory + 2, entries * 12);
    if (table.empty()) return true;
    constexpr std::uint32_t kImageWidth = 256, kImageLength = 257, kShort = 3, kLong = 4;
    long width = -1, height = -1;
    for (std::size_t e = 0; e < entries; ++e) {
        const auto entry = table.subspan(e * 12, 12);
        const std::uint32_t tag = u16(entry, 0), type = u16(entry, 2);
        if ((tag != kImageWidth && tag != kImageLength) || u32(entry, 4) != 1 || (type != kShort && type != kLong))
            continue;
        (tag == kImageWidth ? width : height) = type == kShort ? u16(entry, 8) : u32(entry, 8);
    }
    if (width < 0 || height < 0) return true;
    return CheckImageSize(width, height, limits, error);
}

}  // namespace ham4q::imaging
