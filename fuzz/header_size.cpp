#include "fuzz/header_size.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ham4q::fuzz {
namespace {

using Bytes = std::span<const std::uint8_t>;

long Big16(Bytes b, std::size_t at) { return b[at] << 8 | b[at + 1]; }
long Big32(Bytes b, std::size_t at) {
    return static_cast<long>(std::uint32_t(Big16(b, at)) << 16 | std::uint32_t(Big16(b, at + 2)));
}
long Little16(Bytes b, std::size_t at) { return b[at] | b[at + 1] << 8; }
long Little32(Bytes b, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t(Little16(b, at)) | std::uint32_t(Little16(b, at + 2)) << 16);
}
bool StartsWith(Bytes b, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// The header fields of a P5/P6 file (width, height) or a P7 file (WIDTH,
// HEIGHT lines).
std::optional<StatedSize> PnmSize(Bytes b) {
    // A PAM header may be of any length; the other headers are short.
    const std::size_t headerBytes = b[1] == '7' ? b.size() : std::min<std::size_t>(b.size(), 512);
    std::string text(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(headerBytes));
    if (text[1] == '7') {
        long width = -1, height = -1;
        std::size_t at = 3;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) return std::nullopt;
            // The first word is the key, after any blanks, as netpbm takes it.
            std::string line = text.substr(at, end - at);
            line.erase(0, line.find_first_not_of(" \t"));
            const std::string key = line.substr(0, line.find_first_of(" \t\r\v\f"));
            if (key == "WIDTH") width = std::atol(line.c_str() + 5);
            if (key == "HEIGHT") height = std::atol(line.c_str() + 6);
            if (key == "ENDHDR") break;
            at = end + 1;
        }
        if (width < 0 || height < 0) return std::nullopt;
        return StatedSize{width, height};
    }
    long fields[2];
    std::size_t at = 2;
    for (long& field : fields) {
        for (;;) {  // white space and comments
            if (at >= text.size()) return std::nullopt;
            if (text[at] == '#') {
                while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;  // as netpbm ends a comment
            } else if (std::isspace(static_cast<unsigned char>(text[at]))) {
                ++at;
            } else {
                break;
            }
        }
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
        field = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && field < 1000000)
            field = field * 10 + (text[at++] - '0');
    }
    return StatedSize{fields[0], fields[1]};
}

std::optional<StatedSize> JpegSize(Bytes b) {
    std::size_t at = 2;
    while (at + 9 < b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return StatedSize{Big16(b, at + 7), Big16(b, at + 5)};
        at += 2 + static_cast<std::size_t>(Big16(b, at + 2));
    }
    return std::nullopt;
}

// A GIF picture is its first frame at the frame's own size (the logical
// screen may be larger): walk past the colour table and the extensions to
// the first image descriptor.
std::optional<StatedSize> GifSize(Bytes b) {
    std::size_t at = 13;
    if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
    while (at < b.size()) {
        if (b[at] == 0x2C) {
            if (at + 9 > b.size()) return std::nullopt;
            return StatedSize{Little16(b, at + 5), Little16(b, at + 7)};
        }
        if (b[at] != 0x21 || at + 2 > b.size()) return std::nullopt;
        at += 2;  // introducer and label, then sub-blocks up to an empty one
        while (at < b.size() && b[at] != 0) at += b[at] + 1u;
        ++at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StatedSize> HeaderSize(Bytes b) {
    if (b.size() >= 24 && StartsWith(b, "\x89PNG\r\n\x1a\n")) return StatedSize{Big32(b, 16), Big32(b, 20)};
    if (b.size() >= 26 && StartsWith(b, "BM") && Little32(b, 14) >= 40)
        return StatedSize{Little32(b, 18), std::labs(Little32(b, 22))};
    if (b.size() >= 13 && (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"))) return GifSize(b);
    if (b.size() >= 26 && StartsWith(b, "8BPS")) return StatedSize{Big32(b, 18), Big32(b, 14)};
    if (b.size() >= 3 && b[0] == 'P' && (b[1] == '5' || b[1] == '6' || b[1] == '7') && std::isspace(b[2]))
        return PnmSize(b);
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) return JpegSize(b);
    return std::nullopt;  // TGA has no signature; its size is not checked
}

}  // namespace ham4q::fuzz
