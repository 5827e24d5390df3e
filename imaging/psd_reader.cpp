/*
 * Turns a grey or RGB PSD file held in memory into an 8-bit picture. The header is read first and
 * refused early when its version, size, mode, depth or channel count cannot be handled; three
 * length-prefixed sections are then skipped to reach the merged picture. Its samples lie channel
 * after channel, raw or PackBits, while the result holds them pixel by pixel, so each output row
 * is gathered from one row of each channel. The stored data is measured against the header's
 * claims before the pixel buffer is allocated.
 */
#include "imaging/psd_reader.h"

#include <array>
#include <vector>

#include "imaging/byte_cursor.h"
#include "imaging/byterun1.h"
#include "imaging/image_limits.h"

namespace ham4q::host {
namespace {

enum Mode : std::uint32_t { kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4 };  // the modes named in messages

// Serves only the refusal message, so the two accepted modes have no case here and would come out
// as "unknown".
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
    // Rounds to the nearest of 256 levels spaced 257 apart: 128 gives (256 - 1) >> 8 = 0, 129
    // gives (257 - 1) >> 8 = 1, and 65535 gives 65407 >> 8 = 255.
    return static_cast<std::uint8_t>(((quantum + 128) - ((quantum + 128) >> 8)) >> 8);
}

}  // namespace

std::unique_ptr<ImageSource> DecodePsd(std::span<const std::uint8_t> bytes, std::string& error, const ImageLimits& limits) {
    // Reading starts after the four signature bytes, which are not tested here: the caller must
    // already know the file is a PSD.
    ByteCursor in(bytes, 4);
    const std::uint32_t version = in.U16Be();
    in.Skip(6);
    const std::uint32_t channels = in.U16Be();
    const std::uint32_t height = in.U32Be(), width = in.U32Be();
    const std::uint32_t depth = in.U16Be(), mode = in.U16Be();
    if (in.Failed()) {
        error = "truncated PSD file";
        return nullptr;
    }
    if (version != 1) {
        error = version == 2 ? "unsupported PSD: large document format (PSB)" : "damaged PSD file: version " + std::to_string(version);
        return nullptr;
    }
    // Must come before the size arithmetic and the casts to int further down, which rely on
    // bounded sides.
    if (!CheckImageSize(width, height, limits, error)) return nullptr;
    if (mode != kGrey && mode != kRgb) {
        error = std::string("unsupported PSD: ") + ModeName(mode) + " colour mode";
        return nullptr;
    }
    if (depth != 8 && depth != 16) {
        error = "unsupported PSD: " + std::to_string(depth) + " bits per channel";
        return nullptr;
    }
    // Channels past these, such as alpha, are accepted but never reach the output.
    const std::uint32_t used = mode == kRgb ? 3 : 1;
    if (channels < used || channels > 56) {
        error = "damaged PSD file: " + std::to_string(channels) + " channels";
        return nullptr;
    }
    in.Skip(in.U32Be());  // colour mode data
    in.Skip(in.U32Be());  // image resources
    in.Skip(in.U32Be());  // layers and masks: only the merged picture is read
    const std::uint32_t compression = in.U16Be();
    if (in.Failed()) {
        error = "truncated PSD file";
        return nullptr;
    }
    if (compression > 1) {
        error = "unsupported PSD: ZIP compression";
        return nullptr;
    }

    // A channel's row and its whole plane, as stored unpacked.
    const std::size_t rowBytes = std::size_t{width} * (depth / 8);
    const std::size_t planeBytes = rowBytes * height;
    std::vector<std::uint64_t> packedRows;  // PackBits: each row's size
    if (compression == 1) {
        // The table has a two-byte big-endian size for each row of every channel, unused ones
        // included, so it must be read whole to find where the row data starts.
        const auto counts = in.Bytes(std::uint64_t{2} * channels * height);
        if (in.Failed()) {
            error = "truncated PSD file";
            return nullptr;
        }
        std::uint64_t total = 0;
        // This sum fitting in the remaining bytes is what keeps each packed row's subspan below
        // inside the file.
        for (std::size_t i = 0; i < counts.size(); i += 2) total += (counts[i] << 8) | counts[i + 1];
        if (total > in.Remaining()) {
            error = "truncated PSD file";
            return nullptr;
        }
        // Two bytes unpack to at most 128.
        if ((rowBytes + 127) / 128 * 2 * std::uint64_t{height} * used > total) {
            error = "damaged PSD file: packed rows too short for the picture";
            return nullptr;
        }
        // Filled only once the total has passed both checks above.
        for (std::size_t i = 0; i < counts.size(); i += 2) packedRows.push_back((counts[i] << 8) | counts[i + 1]);
    } else if (std::uint64_t{planeBytes} * used > in.Remaining()) {
        error = "truncated PSD file";
        return nullptr;
    }
    // The pixels are gathered row by row from the channels: a raw plane
    // row is used where it lies in the file, a packed one is unpacked into
    // a row buffer, so the picture is never held as a second set of planes.
    const std::span<const std::uint8_t> data = bytes.subspan(in.Offset());
    // Packed rows differ in length, so their places are running sums: sizes 10, 12 and 9 start at
    // 0, 10 and 22.
    std::vector<std::uint64_t> rowStart;  // PackBits: where each used row lies in `data`
    if (compression == 1) {
        rowStart.reserve(std::size_t{used} * height);
        std::uint64_t at = 0;
        for (std::size_t row = 0; row < std::size_t{used} * height; ++row) {
            rowStart.push_back(at);
            at += packedRows[row];
        }
    }
    // One row for each used channel, as all of them must stay unpacked together while their
    // samples are interleaved.
    std::vector<std::uint8_t> unpacked(compression == 1 ? rowBytes * used : 0);
    ImageFormat format;
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(height);
    format.mode = mode == kRgb ? ColorMode::Rgb : ColorMode::Grayscale;
    std::vector<std::uint8_t> pixels(format.RowBytes() * height);
    auto out = pixels.begin();
    std::array<const std::uint8_t*, 3> channelRow{};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t channel = 0; channel < used; ++channel) {
            if (compression == 0) {
                channelRow[channel] = data.data() + channel * planeBytes + std::size_t{y} * rowBytes;
                continue;
            }
            // Rows are numbered through one channel after another: with a height of 100, row 5 of
            // the third channel is 205.
            const std::size_t row = std::size_t{channel} * height + y;
            const auto packed = data.subspan(static_cast<std::size_t>(rowStart[row]), static_cast<std::size_t>(packedRows[row]));
            const std::span<std::uint8_t> into(unpacked.data() + channel * rowBytes, rowBytes);
            std::size_t offset = 0;
            if (UnpackByteRun1(packed, offset, into) != UnpackResult::Ok) {
                error = "damaged PSD file: a packed row does not unpack to the picture's width";
                return nullptr;
            }
            channelRow[channel] = into.data();
        }
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t channel = 0; channel < used; ++channel) {
                // A 16-bit sample is stored high byte first, hence the step of two bytes and the
                // shift of p[0].
                const std::uint8_t* p = channelRow[channel] + std::size_t{x} * (depth / 8);
                *out++ = depth == 8 ? p[0] : QuantumToByte((std::uint32_t{p[0]} << 8) | p[1]);
            }
    }
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

}  // namespace ham4q::host
