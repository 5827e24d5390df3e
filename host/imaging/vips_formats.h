// The formats libvips's loaders read, told by their first bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "host/imaging/jpeg_reader.h"

namespace ham4q::host {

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

}  // namespace ham4q::host
