// BMP input, read as ImageMagick reads it: Windows (40- to 124-byte
// headers) and OS/2 (12- and 64-byte headers) bitmaps of 1, 2, 4, 8, 16,
// 24 and 32 bits, uncompressed, with bit fields, or RLE4/RLE8, bottom-up
// or top-down. Handed on as RGB; alpha is dropped. JPEG- or PNG-in-BMP and
// OS/2 Huffman/RLE24 compression are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

class BlockReader;

inline bool HasBmpSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Whether the size in its header is within `limits`, read before
// the rest of the file: false with `error` the size error DecodeBmp
// gives; true too when the header cannot be read or is not one the
// decoder takes (which then says why).
bool BmpSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error);

// The decoded picture, or nullptr with `error` set ("truncated BMP file",
// "damaged BMP file: ...", "unsupported BMP ...", a size error).
std::unique_ptr<ImageSource> DecodeBmp(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
