#include "host/imaging/image_reader.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "host/imaging/file_bytes.h"
#include "host/imaging/png_reader.h"
#include "host/imaging/stb_reader.h"

namespace ham4q::host {
namespace {

bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

}  // namespace

std::unique_ptr<ImageSource> OpenImage(const std::string& path, std::string& error) {
    try {
        const auto bytes = ReadFileBytes(path, error);
        if (!bytes) return nullptr;
        // A file named .png goes to libpng, so a damaged one is reported as
        // a damaged PNG rather than as some unknown format.
        if (HasPngSignature(*bytes) || HasPngExtension(path)) return DecodePng(*bytes, error);
        return DecodeWithStb(*bytes, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image";
        return nullptr;
    }
}

}  // namespace ham4q::host
