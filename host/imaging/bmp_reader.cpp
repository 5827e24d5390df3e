#include "host/imaging/bmp_reader.h"

#include <array>
#include <vector>

#include "host/imaging/block_reader.h"
#include "host/imaging/byte_cursor.h"
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6
};

struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 1;
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// ImageMagick's reduction of a 16-bit quantum to 8 bits.
std::uint8_t QuantumToByte(std::uint32_t quantum) {
    return static_cast<std::uint8_t>(((quantum + 128) - ((quantum + 128) >> 8)) >> 8);
}

// One channel of a bit-field pixel, widened to 16 bits as ImageMagick
// does (the mask's top bit moved to bit 15, high bits repeated below),
// then reduced to 8 bits.
class BitField {
  public:
    BitField(std::uint32_t mask, std::uint32_t pixelBits) : mask_(mask), pixelBits_(pixelBits) {
        if (mask == 0) return;
        while (((mask << shift_) & 0x80000000u) == 0) ++shift_;
        for (std::uint32_t m = mask << shift_; m & 0x80000000u; m <<= 1) ++bits_;
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        std::uint32_t value = ((pixel & mask_) << shift_) >> 16;
        if (pixelBits_ == 16 && bits_ < 8) {
            // The level's bits repeated until the byte is full (5 bits:
            // rrrrrrrr = r4..r0 r4..r2).
            for (std::uint32_t filled = bits_; filled < 8; filled += bits_)
                value |= (value & 0xFF00) >> filled & 0xFF00;
            value |= value >> 8;
        } else if (pixelBits_ == 16 && bits_ == 8) {
            value |= (value & 0xFF00) >> 8;
        } else if (bits_ == 8) {
            value |= value >> 8;
        }
        return QuantumToByte(value & 0xFFFF);
    }

  private:
    std::uint32_t mask_;
    std::uint32_t pixelBits_;
    std::uint32_t shift_ = 0;
    std::uint32_t bits_ = 0;
};

// Masks that share a bit would read one bit into two channels: no writer
// makes them, so the header is damaged.
bool MasksOverlap(const std::array<std::uint32_t, 3>& masks) {
    return (masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0;
}

bool ReadHeader(ByteCursor& in, BmpHeader& h, const ImageLimits& limits, std::string& error) {
    in.Skip(10);
    h.pixelOffset = in.U32Le();
    h.headerSize = in.U32Le();
    if (h.headerSize == 12) {  // OS/2 1.x
        h.width = in.U16Le();
        h.height = in.U16Le();
        h.planes = in.U16Le();
        h.bits = in.U16Le();
    } else if (h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56 || h.headerSize == 64 ||
               h.headerSize == 108 || h.headerSize == 124) {
        h.width = static_cast<std::int32_t>(in.U32Le());
        h.height = static_cast<std::int32_t>(in.U32Le());
        h.planes = in.U16Le();
        h.bits = in.U16Le();
        h.compression = in.U32Le();
        in.Skip(12);
        h.coloursUsed = in.U32Le();
        in.U32Le();
        if (h.headerSize == 64) {
            if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4) {
                error = "unsupported BMP compression: OS/2 Huffman or RLE24";
                return false;
            }
            in.Skip(24);
        } else {
            const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
            if (h.headerSize > 40 || fields)
                for (auto& mask : h.masks) mask = in.U32Le();
            if (h.headerSize > 40)
                in.Skip(h.headerSize - 52);
            else if (h.compression == kAlphaBitFields)
                in.U32Le();
        }
    } else {
        error =
            in.Failed() ? "truncated BMP file" : "unsupported BMP header of " + std::to_string(h.headerSize) + " bytes";
        return false;
    }
    if (in.Failed()) {
        error = "truncated BMP file";
        return false;
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.planes != 1) {
        error = "damaged BMP file: " + std::to_string(h.planes) + " planes (a BMP has 1)";
        return false;
    }
    if (!CheckImageSize(static_cast<long>(h.width), static_cast<long>(h.height), limits, error)) return false;
    const std::uint32_t c = h.compression;
    const std::uint32_t b = h.bits;
    const bool valid = (c == kRgb && (b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32)) ||
                       (c == kRle8 && b == 8) || (c == kRle4 && b == 4) ||
                       ((c == kBitFields || c == kAlphaBitFields) && (b == 16 || b == 32));
    if (c == kJpeg || c == kPng) {
        error = "unsupported BMP compression: embedded JPEG or PNG";
        return false;
    }
    if (!valid) {
        error = "unsupported BMP: " + std::to_string(b) + " bits per pixel with compression " + std::to_string(c);
        return false;
    }
    if ((c == kBitFields || c == kAlphaBitFields) && MasksOverlap(h.masks)) {
        error = "damaged BMP file: its bit-field masks overlap";
        return false;
    }
    if (c == kRgb && b == 16) h.masks = {0x7C00, 0x03E0, 0x001F};
    if (c == kRgb && b == 32) h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    return true;
}

bool ReadPalette(ByteCursor& in, const BmpHeader& h, std::vector<Rgb>& palette, std::string& error) {
    if (h.bits > 8) return true;
    const std::size_t entryBytes = h.headerSize == 12 ? 3 : 4;
    std::size_t count = h.coloursUsed != 0 ? h.coloursUsed : std::size_t{1} << h.bits;
    if (count > 256) {
        error = "damaged BMP file: " + std::to_string(count) + " palette entries";
        return false;
    }
    // Some writers leave out unused entries; the pixels start where they say.
    if (h.pixelOffset > in.Offset()) count = std::min(count, (h.pixelOffset - in.Offset()) / entryBytes);
    for (std::size_t i = 0; i < count; ++i) {
        Rgb colour;
        colour.blue = static_cast<std::uint8_t>(in.U8());
        colour.green = static_cast<std::uint8_t>(in.U8());
        colour.red = static_cast<std::uint8_t>(in.U8());
        if (entryBytes == 4) in.U8();
        palette.push_back(colour);
    }
    if (in.Failed()) {
        error = "truncated BMP file";
        return false;
    }
    if (palette.empty()) {
        error = "damaged BMP file: no palette";
        return false;
    }
    return true;
}

// Palette indices of a run-length picture, rows bottom first, decoded as
// ImageMagick does: the indices run on through the rows as one line, so a
// run may pass its row's end (some writers encode the row padding), and
// each end of line or delta moves to its row and column. Pixels that no
// run reaches keep index 0. The data must reach the last row or an end of
// bitmap.
bool DecodeRle(std::span<const std::uint8_t> data, const BmpHeader& h, std::vector<std::uint8_t>& indices,
               std::string& error) {
    const auto width = static_cast<std::size_t>(h.width), height = static_cast<std::size_t>(h.height);
    const bool four = h.compression == kRle4;
    indices.assign(width * height, 0);
    std::size_t x = 0, y = 0, at = 0, out = 0;
    auto put = [&](std::uint8_t index) {
        if (out < indices.size()) indices[out++] = index;
    };
    while (y < height) {
        if (data.size() - at < 2) {
            error = "truncated BMP file";
            return false;
        }
        const std::uint8_t count = data[at++], value = data[at++];
        if (count > 0) {
            for (std::size_t i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            x += count;
        } else if (value == 0) {
            x = 0;
            out = ++y * width;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - at < 2) return error = "truncated BMP file", false;
            x += data[at++];
            y += data[at++];
            out = y * width + x;
            if (out > indices.size()) return error = "damaged BMP file: a delta leaves the picture", false;
        } else {
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = bytes + (bytes & 1);
            if (data.size() - at < padded) return error = "truncated BMP file", false;
            for (std::size_t i = 0; i < value; ++i) {
                const std::uint8_t byte = data[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            x += value;
            at += padded;
        }
    }
    // The last row's end of line is followed by the end of bitmap; without
    // it the file was cut.
    if (data.size() - at < 2 || data[at] != 0 || data[at + 1] != 1) {
        error = "truncated BMP file";
        return false;
    }
    return true;
}

// A run-length bitmap may leave any part of its picture to ends of line,
// deltas and an early end of bitmap, so a few bytes can describe a picture
// of any size; decoded whole, it would take 3 bytes a pixel. A picture of
// more than kMaxRlePixelsPerByte pixels for each byte of its run-length
// data is refused: a writer's runs of one colour give at most 127 pixels a
// byte, and only a picture left mostly to skipped pixels gets further.
constexpr std::uint64_t kMaxRlePixelsPerByte = 1024;

bool RunsCanHold(std::size_t dataBytes, std::size_t width, std::size_t height, std::string& error) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels <= std::uint64_t{dataBytes} * kMaxRlePixelsPerByte) return true;
    error = "refused: a run-length BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels in " +
            std::to_string(dataBytes) + " bytes of data; at most " + std::to_string(kMaxRlePixelsPerByte) +
            " pixels a byte are read (a decompression bomb)";
    return false;
}

// The pixel data: where it starts, checked against what it must hold; a
// run-length picture unpacked to its colour indices.
struct PixelData {
    std::span<const std::uint8_t> bytes;
    bool rle = false;
    std::size_t stride = 0;             // the bytes of a stored row, uncompressed
    std::vector<std::uint8_t> indices;  // run-length: every pixel's index, stored rows in turn
};

bool ReadPixelData(std::span<const std::uint8_t> bytes, std::size_t afterPalette, const BmpHeader& h, PixelData& data,
                   std::string& error) {
    const std::size_t start = h.pixelOffset != 0 ? h.pixelOffset : afterPalette;
    if (start > bytes.size()) {
        error = "truncated BMP file";
        return false;
    }
    data.bytes = bytes.subspan(start);
    const auto width = static_cast<std::size_t>(h.width), height = static_cast<std::size_t>(h.height);
    data.rle = h.compression == kRle4 || h.compression == kRle8;
    data.stride = (width * h.bits + 31) / 32 * 4;
    if (!data.rle && std::uint64_t{data.stride} * height > data.bytes.size()) {
        error = "truncated BMP file";
        return false;
    }
    if (data.rle && !RunsCanHold(data.bytes.size(), width, height, error)) return false;
    return !data.rle || DecodeRle(data.bytes, h, data.indices, error);
}

// The colour index of pixel `x` of stored row `stored` (1 to 8 bits).
std::uint32_t IndexAt(const PixelData& data, const BmpHeader& h, std::size_t stored, std::size_t x) {
    if (data.rle) return data.indices[stored * static_cast<std::size_t>(h.width) + x];
    const std::uint8_t* row = data.bytes.data() + stored * data.stride;
    const std::size_t bit = x * h.bits;
    return (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
}

// How the pixels' values become colours: the palette, or a bit field for
// each channel.
struct Colours {
    std::vector<Rgb> palette;
    BitField red, green, blue;
};

// Stored row `stored` as RGB.
bool DecodeRow(const PixelData& data, const BmpHeader& h, const Colours& colours, std::size_t stored, std::uint8_t* out,
               std::string& error) {
    const std::uint8_t* row = data.rle ? nullptr : data.bytes.data() + stored * data.stride;
    for (std::size_t x = 0; x < static_cast<std::size_t>(h.width); ++x) {
        if (h.bits <= 8) {
            const std::uint32_t index = IndexAt(data, h, stored, x);
            if (index >= colours.palette.size()) {
                error = "damaged BMP file: colour index " + std::to_string(index) + " beyond the palette";
                return false;
            }
            *out++ = colours.palette[index].red;
            *out++ = colours.palette[index].green;
            *out++ = colours.palette[index].blue;
        } else if (h.bits == 24) {
            *out++ = row[3 * x + 2];
            *out++ = row[3 * x + 1];
            *out++ = row[3 * x];
        } else {
            const std::uint8_t* p = row + x * (h.bits / 8);
            const std::uint32_t pixel =
                h.bits == 16 ? p[0] | (p[1] << 8) : p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
            *out++ = colours.red(pixel);
            *out++ = colours.green(pixel);
            *out++ = colours.blue(pixel);
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageSource> DecodeBmp(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    ByteCursor in(bytes);
    if (!HasBmpSignature(bytes)) {
        error = "not a BMP file";
        return nullptr;
    }
    BmpHeader h;
    if (!ReadHeader(in, h, limits, error)) return nullptr;
    Colours colours{{}, BitField(h.masks[0], h.bits), BitField(h.masks[1], h.bits), BitField(h.masks[2], h.bits)};
    if (!ReadPalette(in, h, colours.palette, error)) return nullptr;
    PixelData data;
    if (!ReadPixelData(bytes, in.Offset(), h, data, error)) return nullptr;
    ImageFormat format;
    format.width = static_cast<int>(h.width);
    format.height = static_cast<int>(h.height);
    format.mode = ColorMode::Rgb;
    const auto height = static_cast<std::size_t>(h.height);
    std::vector<std::uint8_t> pixels(format.RowBytes() * height);
    for (std::size_t stored = 0; stored < height; ++stored) {
        const std::size_t y = h.topDown ? stored : height - 1 - stored;
        if (!DecodeRow(data, h, colours, stored, pixels.data() + y * format.RowBytes(), error)) return nullptr;
    }
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

bool BmpSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error) {
    const auto head = in.Bytes(0, 26);
    if (head.empty()) return true;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(head[at] | head[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const std::uint32_t headerSize = u32(14);
    if (headerSize == 12) return CheckImageSize(u16(18), u16(20), limits, error);
    if (headerSize < 40 || headerSize > 124) return true;
    const long width = static_cast<std::int32_t>(u32(18));
    const long height = static_cast<std::int32_t>(u32(22));
    return CheckImageSize(width, height < 0 ? -height : height, limits, error);
}

}  // namespace ham4q::imaging
