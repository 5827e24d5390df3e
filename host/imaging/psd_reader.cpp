#include "host/imaging/psd_reader.h"

#include <array>
#include <vector>

#include "format/ilbm/byterun1.h"
#include "host/imaging/block_reader.h"
#include "host/imaging/byte_cursor.h"
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

enum Mode : std::uint32_t { kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4 };  // the modes named in messages

const char* ModeName(std::uint32_t mode) {
    switch (mode) {
        case 0: return "bitmap";
        case kIndexed: return "indexed";
        case kCmyk: return "CMYK";
        case 7: return "multichannel";
        case 8: return "duotone";
        case 9: return "Lab";
    }
    return "unknown";
}

// ImageMagick's reduction of a 16-bit quantum to 8 bits.
std::uint8_t QuantumToByte(std::uint32_t quantum) {
    return static_cast<std::uint8_t>(((quantum + 128) - ((quantum + 128) >> 8)) >> 8);
}

struct PsdHeader {
    std::uint32_t channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    std::uint32_t UsedChannels() const { return mode == kRgb ? 3 : 1; }
    // A channel's row and its whole plane, as stored unpacked.
    std::size_t RowBytes() const { return std::size_t{width} * (depth / 8); }
    std::size_t PlaneBytes() const { return RowBytes() * height; }
};

// The file header: a grey or RGB document of 8 or 16 bits per channel
// within the limits.
bool ReadHeader(ByteCursor& in, const ImageLimits& limits, PsdHeader& h, std::string& error) {
    const std::uint32_t version = in.U16Be();
    in.Skip(6);
    h.channels = in.U16Be();
    h.height = in.U32Be();
    h.width = in.U32Be();
    h.depth = in.U16Be();
    h.mode = in.U16Be();
    if (in.Failed()) {
        error = "truncated PSD file";
        return false;
    }
    if (version != 1) {
        error = version == 2 ? "unsupported PSD: large document format (PSB)"
                             : "damaged PSD file: version " + std::to_string(version);
        return false;
    }
    if (!CheckImageSize(h.width, h.height, limits, error)) return false;
    if (h.mode != kGrey && h.mode != kRgb) {
        error = std::string("unsupported PSD: ") + ModeName(h.mode) + " colour mode";
        return false;
    }
    if (h.depth != 8 && h.depth != 16) {
        error = "unsupported PSD: " + std::to_string(h.depth) + " bits per channel";
        return false;
    }
    if (h.channels < h.UsedChannels() || h.channels > 56) {
        error = "damaged PSD file: " + std::to_string(h.channels) + " channels";
        return false;
    }
    return true;
}

// Past the sections before the merged picture, to its compression: 0 raw
// or 1 PackBits.
bool SkipToImageData(ByteCursor& in, std::uint32_t& compression, std::string& error) {
    in.Skip(in.U32Be());  // colour mode data
    in.Skip(in.U32Be());  // image resources
    in.Skip(in.U32Be());  // layers and masks: only the merged picture is read
    compression = in.U16Be();
    if (in.Failed()) {
        error = "truncated PSD file";
        return false;
    }
    if (compression > 1) {
        error = "unsupported PSD: ZIP compression";
        return false;
    }
    return true;
}

// PackBits: the table of every channel row's packed size, checked against
// what the file holds and what the used channels need.
bool ReadPackedRowSizes(ByteCursor& in, const PsdHeader& h, std::vector<std::uint64_t>& packedRows,
                        std::string& error) {
    const auto counts = in.Bytes(std::uint64_t{2} * h.channels * h.height);
    if (in.Failed()) {
        error = "truncated PSD file";
        return false;
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < counts.size(); i += 2) total += (counts[i] << 8) | counts[i + 1];
    if (total > in.Remaining()) {
        error = "truncated PSD file";
        return false;
    }
    // Two bytes unpack to at most 128.
    if ((h.RowBytes() + 127) / 128 * 2 * std::uint64_t{h.height} * h.UsedChannels() > total) {
        error = "damaged PSD file: packed rows too short for the picture";
        return false;
    }
    for (std::size_t i = 0; i < counts.size(); i += 2) packedRows.push_back((counts[i] << 8) | counts[i + 1]);
    return true;
}

// PackBits: where each used channel row lies in the picture data, and how
// long it is packed.
struct PackedRows {
    bool packed = false;  // else the planes are raw
    std::vector<std::uint64_t> size, start;
};

bool LocateImageData(ByteCursor& in, const PsdHeader& h, std::uint32_t compression, PackedRows& rows,
                     std::string& error) {
    if (compression == 0) {
        if (std::uint64_t{h.PlaneBytes()} * h.UsedChannels() <= in.Remaining()) return true;
        error = "truncated PSD file";
        return false;
    }
    rows.packed = true;
    if (!ReadPackedRowSizes(in, h, rows.size, error)) return false;
    const std::size_t usedRows = std::size_t{h.UsedChannels()} * h.height;
    rows.start.reserve(usedRows);
    std::uint64_t at = 0;
    for (std::size_t row = 0; row < usedRows; ++row) {
        rows.start.push_back(at);
        at += rows.size[row];
    }
    return true;
}

// The pixels, gathered row by row from the channels: a raw plane row is
// used where it lies in the file, a packed one is unpacked into a row
// buffer, so the picture is never held as a second set of planes.
bool GatherPixels(std::span<const std::uint8_t> data, const PsdHeader& h, const PackedRows& packedRows,
                  std::vector<std::uint8_t>& pixels, std::string& error) {
    const bool packed = packedRows.packed;
    const std::uint32_t used = h.UsedChannels();
    const std::size_t rowBytes = h.RowBytes(), planeBytes = h.PlaneBytes();
    std::vector<std::uint8_t> unpacked(packed ? rowBytes * used : 0);
    auto out = pixels.begin();
    std::array<const std::uint8_t*, 3> channelRow{};
    for (std::uint32_t y = 0; y < h.height; ++y) {
        for (std::uint32_t channel = 0; channel < used; ++channel) {
            if (!packed) {
                channelRow[channel] = data.data() + channel * planeBytes + std::size_t{y} * rowBytes;
                continue;
            }
            const std::size_t row = std::size_t{channel} * h.height + y;
            const auto bytes = data.subspan(static_cast<std::size_t>(packedRows.start[row]),
                                            static_cast<std::size_t>(packedRows.size[row]));
            const std::span<std::uint8_t> into(unpacked.data() + channel * rowBytes, rowBytes);
            std::size_t offset = 0;
            if (UnpackByteRun1(bytes, offset, into) != UnpackResult::Ok) {
                error = "damaged PSD file: a packed row does not unpack to the picture's width";
                return false;
            }
            channelRow[channel] = into.data();
        }
        for (std::uint32_t x = 0; x < h.width; ++x)
            for (std::uint32_t channel = 0; channel < used; ++channel) {
                const std::uint8_t* p = channelRow[channel] + std::size_t{x} * (h.depth / 8);
                *out++ = h.depth == 8 ? p[0] : QuantumToByte((std::uint32_t{p[0]} << 8) | p[1]);
            }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageSource> DecodePsd(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    ByteCursor in(bytes, 4);
    PsdHeader header;
    std::uint32_t compression = 0;
    PackedRows packedRows;
    if (!ReadHeader(in, limits, header, error) || !SkipToImageData(in, compression, error) ||
        !LocateImageData(in, header, compression, packedRows, error))
        return nullptr;
    ImageFormat format;
    format.width = static_cast<int>(header.width);
    format.height = static_cast<int>(header.height);
    format.mode = header.mode == kRgb ? ColorMode::Rgb : ColorMode::Grayscale;
    std::vector<std::uint8_t> pixels(format.RowBytes() * header.height);
    if (!GatherPixels(bytes.subspan(in.Offset()), header, packedRows, pixels, error)) return nullptr;
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

bool PsdSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error) {
    const auto head = in.Bytes(0, 26);
    if (head.empty()) return true;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(head[at] << 8 | head[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (u16(4) != 1) return true;
    return CheckImageSize(u32(18), u32(14), limits, error);
}

}  // namespace ham4q::imaging
