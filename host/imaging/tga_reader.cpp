#include "host/imaging/tga_reader.h"

#include <algorithm>
#include <vector>

#include "host/imaging/block_reader.h"
#include "host/imaging/byte_cursor.h"
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

struct TgaHeader {
    std::uint32_t idLength = 0, mapType = 0, imageType = 0;
    std::uint32_t mapFirst = 0, mapLength = 0, mapBits = 0;
    std::uint32_t width = 0, height = 0, bits = 0, descriptor = 0;

    std::uint32_t kind() const { return imageType & 7; }  // 1 mapped, 2 true colour, 3 grey
    bool rle() const { return imageType >= 9; }
};

TgaHeader ParseHeader(std::span<const std::uint8_t> bytes) {
    ByteCursor in(bytes);
    TgaHeader h;
    h.idLength = in.U8();
    h.mapType = in.U8();
    h.imageType = in.U8();
    h.mapFirst = in.U16Le();
    h.mapLength = in.U16Le();
    h.mapBits = in.U8();
    in.Skip(4);
    h.width = in.U16Le();
    h.height = in.U16Le();
    h.bits = in.U8();
    h.descriptor = in.U8();
    return h;
}

bool ValidPixelBits(const TgaHeader& h) {
    switch (h.kind()) {
        case 1: return h.bits == 8 && h.mapType == 1;
        case 2: return h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32;
        case 3: return h.bits == 8 || h.bits == 16;
    }
    return false;
}

// ImageMagick's 5-bit level to 16 bits (nearest) and back down to 8.
std::uint8_t FiveBitsToByte(std::uint32_t level) {
    const auto quantum = static_cast<std::uint32_t>(65535.0 * level / 31.0 + 0.5);
    return static_cast<std::uint8_t>(((quantum + 128) - ((quantum + 128) >> 8)) >> 8);
}

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// A true-colour value of 2, 3 or 4 bytes, stored blue first.
Rgb ColourAt(const std::uint8_t* p, std::uint32_t bytes) {
    if (bytes == 2) {
        const std::uint32_t value = p[0] | (p[1] << 8);
        return {FiveBitsToByte((value >> 10) & 31), FiveBitsToByte((value >> 5) & 31), FiveBitsToByte(value & 31)};
    }
    return {p[2], p[1], p[0]};
}

// The stored pixels in file order, each read where it lies: a raw pixel
// or a run-length packet's value is used straight from the file, so the
// picture is never unpacked into a second copy. A packet that runs past
// the last pixel is cut there.
class StoredPixels {
  public:
    StoredPixels(ByteCursor& in, std::uint32_t pixelBytes, bool rle, std::uint64_t count)
        : in_(in), pixelBytes_(pixelBytes), rle_(rle), unread_(count) {}

    // The next pixel's bytes, or null when the data has run out.
    const std::uint8_t* Next() {
        if (unread_ == 0) return nullptr;
        --unread_;
        if (!rle_) return Take();
        if (inPacket_ == 0) {
            const std::uint32_t packet = in_.U8();
            if (in_.Failed()) return nullptr;
            inPacket_ = std::min<std::uint64_t>((packet & 0x7F) + 1, unread_ + 1);
            repeated_ = (packet & 0x80) ? Take() : nullptr;
            if ((packet & 0x80) && !repeated_) return nullptr;
        }
        --inPacket_;
        return repeated_ ? repeated_ : Take();
    }

  private:
    const std::uint8_t* Take() {
        const auto bytes = in_.Bytes(pixelBytes_);
        return bytes.empty() ? nullptr : bytes.data();
    }

    ByteCursor& in_;
    std::uint32_t pixelBytes_;
    bool rle_;
    std::uint64_t unread_;                    // pixels not yet handed out
    std::uint64_t inPacket_ = 0;              // pixels of the current packet not yet handed out
    const std::uint8_t* repeated_ = nullptr;  // a repeat packet's value
};

}  // namespace

bool LooksLikeTga(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 18) return false;
    const TgaHeader h = ParseHeader(bytes);
    if (h.mapType > 1 || h.width == 0 || h.height == 0) return false;
    if (h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 && h.imageType != 10 &&
        h.imageType != 11)
        return false;
    if (h.mapType == 1 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) return false;
    return ValidPixelBits(h);
}

namespace {

// A header this reader decodes, within the limits.
bool CheckHeader(std::span<const std::uint8_t> bytes, const ImageLimits& limits, TgaHeader& h, std::string& error) {
    if (!LooksLikeTga(bytes)) {
        error = bytes.size() < 18 ? "truncated TGA file" : "unsupported TGA variant";
        return false;
    }
    h = ParseHeader(bytes);
    if (!CheckImageSize(h.width, h.height, limits, error)) return false;
    if (h.descriptor & 0xD0) {
        error = "unsupported TGA: right-to-left or interleaved rows";
        return false;
    }
    return true;
}

// Past the image id, the colour map (empty when there is none).
bool ReadColourMap(ByteCursor& in, const TgaHeader& h, std::vector<Rgb>& map, std::string& error) {
    in.Skip(h.idLength);
    if (h.mapType == 1) {
        const std::uint32_t entryBytes = (h.mapBits + 7) / 8;
        const auto table = in.Bytes(std::uint64_t{h.mapLength} * entryBytes);
        for (std::uint32_t i = 0; i < h.mapLength && !in.Failed(); ++i)
            map.push_back(ColourAt(&table[i * entryBytes], entryBytes));
    }
    if (in.Failed()) {
        error = "truncated TGA file";
        return false;
    }
    return true;
}

// Whether the rest of the file can hold the pixels: uncompressed data has
// an exact size; a run-length packet of at most 128 pixels takes at least
// one byte and one pixel.
bool DataCanHold(const ByteCursor& in, const TgaHeader& h, std::string& error) {
    const std::uint32_t pixelBytes = (h.bits + 7) / 8;
    const std::uint64_t pixelCount = std::uint64_t{h.width} * h.height;
    const bool fits = h.rle() ? pixelCount <= in.Remaining() / (1 + pixelBytes) * 128 + 128
                              : pixelCount * pixelBytes <= in.Remaining();
    if (!fits) error = "truncated TGA file";
    return fits;
}

// One stored pixel as the picture has it: a grey level, or RGB from the
// colour map or the pixel itself.
bool StorePixel(const std::uint8_t* p, const TgaHeader& h, const std::vector<Rgb>& map, std::uint8_t*& out,
                std::string& error) {
    if (h.kind() == 3) {
        *out++ = p[0];  // a second byte is alpha
        return true;
    }
    Rgb colour;
    if (h.kind() == 1) {
        const std::uint32_t index = p[0];
        if (index < h.mapFirst || index - h.mapFirst >= map.size()) {
            error = "damaged TGA file: colour index " + std::to_string(index) + " beyond the colour map";
            return false;
        }
        colour = map[index - h.mapFirst];
    } else {
        colour = ColourAt(p, (h.bits + 7) / 8);
    }
    *out++ = colour.red;
    *out++ = colour.green;
    *out++ = colour.blue;
    return true;
}

// The pixels in file order, into `pixels` top row first.
bool ReadPixels(ByteCursor& in, const TgaHeader& h, const std::vector<Rgb>& map, const ImageFormat& format,
                std::vector<std::uint8_t>& pixels, std::string& error) {
    StoredPixels stored(in, (h.bits + 7) / 8, h.rle(), std::uint64_t{h.width} * h.height);
    const bool topDown = (h.descriptor & 0x20) != 0;
    for (std::uint32_t row = 0; row < h.height; ++row) {
        const std::uint32_t y = topDown ? row : h.height - 1 - row;
        std::uint8_t* out = pixels.data() + y * format.RowBytes();
        for (std::uint32_t x = 0; x < h.width; ++x) {
            const std::uint8_t* p = stored.Next();
            if (!p) {
                error = "truncated TGA file";
                return false;
            }
            if (!StorePixel(p, h, map, out, error)) return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageSource> DecodeTga(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    TgaHeader h;
    if (!CheckHeader(bytes, limits, h, error)) return nullptr;
    ByteCursor in(bytes, 18);
    std::vector<Rgb> map;
    if (!ReadColourMap(in, h, map, error) || !DataCanHold(in, h, error)) return nullptr;
    ImageFormat format;
    format.width = static_cast<int>(h.width);
    format.height = static_cast<int>(h.height);
    format.mode = h.kind() == 3 ? ColorMode::Grayscale : ColorMode::Rgb;
    std::vector<std::uint8_t> pixels(format.RowBytes() * h.height);
    if (!ReadPixels(in, h, map, format, pixels, error)) return nullptr;
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

bool TgaSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error) {
    const auto head = in.Bytes(0, 18);
    if (head.empty() || !LooksLikeTga(head)) return true;
    const TgaHeader h = ParseHeader(head);
    return CheckImageSize(h.width, h.height, limits, error);
}

}  // namespace ham4q::imaging
