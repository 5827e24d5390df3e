// PNG input through libpng: palette pictures stay indexed with their
// palette, grayscale (with or without alpha) stays grayscale, the rest is
// RGB. Alpha is dropped, 16-bit samples are rounded to 8 bits, and depths
// below 8 bits are widened to one byte per sample.
//
// The file is inflated straight from its input, never held whole. A
// picture of up to `wholeDecodeLimit` decoded bytes (and any interlaced
// one, whose rows all come from every pass) is decoded once, into one
// buffer; a larger one is decoded again each time its rows are walked from
// the top, a row at a time, and damage found then is the source's
// RowError().
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/block_reader.h"
#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"
#include "host/imaging/input_bytes.h"

namespace ham4q::imaging {

inline bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

struct PngReadOptions {
    std::size_t wholeDecodeLimit = std::size_t{256} << 20;
    std::size_t blockBytes = kReadBlockBytes;
    ImageLimits limits;
};

// The picture, or nullptr with `error` set ("not a PNG file", "truncated
// PNG file", "damaged PNG file: ...", a size error, "cannot read: ...").
// Throws std::bad_alloc when memory runs out.
std::unique_ptr<ImageSource> OpenPng(std::unique_ptr<InputBytes> input, std::string& error,
                                     const PngReadOptions& options = {});

// The same for a file held in memory (the bytes are copied).
std::unique_ptr<ImageSource> DecodePng(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
