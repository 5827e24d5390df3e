#include "host/imaging/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/imaging/block_reader.h"
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

struct GifBytes {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    bool ranOut = false;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<GifBytes*>(gif->UserData);
    const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0));
    const std::size_t count = std::min(wanted, input->bytes.size() - input->offset);
    if (count < wanted) input->ranOut = true;
    std::memcpy(out, input->bytes.data() + input->offset, count);
    input->offset += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// A failure of giflib: out of memory is thrown, the rest named.
std::string Reason(int code, const GifBytes& input) {
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
    if (input.ranOut) return "truncated GIF file";
    const char* text = GifErrorString(code);
    return std::string("damaged GIF file: ") + (text ? text : "unknown error");
}

// Rows in the order an interlaced frame stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

// Walks the records after the first frame to the trailer, so a file cut
// anywhere, even in a later frame, is refused.
bool ReachesTrailer(GifFileType* gif, std::string& error, const GifBytes& input) {
    GifByteType* block = nullptr;
    int code = 0;
    auto fail = [&] {
        error = Reason(gif->Error, input);
        return false;
    };
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return fail();
        if (record == TERMINATE_RECORD_TYPE) return true;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR || DGifGetCode(gif, &code, &block) == GIF_ERROR) return fail();
            while (block != nullptr)
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return fail();
        } else if (record == EXTENSION_RECORD_TYPE) {
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail();
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail();
        }
    }
}

using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The GIF over `input`, read up to its first frame's descriptor (and the
// LZW code size after it), or null with `error` set. Extensions
// (comments, animation control, transparency) are skipped: only the
// first frame's pixels and colours are used.
GifHandle OpenFirstFrame(GifBytes& input, const ImageLimits& limits, std::string& error) {
    int code = 0;
    GifHandle gif(DGifOpen(&input, ReadFromMemory, &code));
    if (!gif) {
        // giflib says "no screen descriptor" for a colour map it could not
        // allocate too: with the descriptor's bytes all there, that is what
        // failed.
        if (code == D_GIF_ERR_NO_SCRN_DSCR && !input.ranOut) throw std::bad_alloc();
        error = Reason(code, input);
        return nullptr;
    }
    auto fail = [&] {
        error = Reason(gif->Error, input);
        return nullptr;
    };
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return fail();
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        if (record == TERMINATE_RECORD_TYPE) {
            error = "damaged GIF file: it holds no picture";
            return nullptr;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int extension = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &extension, &block) == GIF_ERROR) return fail();
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return fail();
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail();
    const GifImageDesc& frame = gif->Image;
    if (!CheckImageSize(frame.Width, frame.Height, limits, error)) return nullptr;
    // A code of w bits names a string of at most 2^w pixels (the string
    // table has no more entries), so a bit of data stands for at most
    // 4096 / 12 pixels: a claimed size beyond that is a cut or lying
    // file. This also bounds the decoded picture by the file: at most
    // 8192 bytes for each byte of data.
    const std::uint64_t pixelCount = std::uint64_t(frame.Width) * std::uint64_t(frame.Height);
    if (pixelCount > std::uint64_t{input.bytes.size() - input.offset} * 8 * 4096 / 12) {
        error = "truncated GIF file";
        return nullptr;
    }
    return gif;
}

// giflib decodes a code that names no string yet from whatever its table
// holds, without a word (netpbm's giftopnm refuses such a file), so the
// frame's codes are walked first as giflib reads them, each checked
// against the strings defined so far. The walk ends at the frame's last
// pixel, where giflib stops reading; a cut or an early end is left to the
// decoding, which reports it.
bool CodesNameStrings(GifFileType* gif, int codeSize, std::uint64_t pixels, std::string& error) {
    constexpr int kTableSize = 4096;
    const int clear = 1 << codeSize, end = clear + 1;
    std::vector<std::uint16_t> length(kTableSize, 1);  // of each string defined so far
    int next = end + 1;                                // the entry a code after the first since a clear defines
    int last = -1;                                     // the code before, since the last clear
    for (std::uint64_t decoded = 0; decoded < pixels;) {
        int code = 0;
        if (DGifGetLZCodes(gif, &code) == GIF_ERROR || code < 0) return true;
        if (code == clear) {
            next = end + 1;
            last = -1;
            continue;
        }
        const bool defined = code < clear || (last >= 0 && code < next);
        if (!defined && !(last >= 0 && code == next)) {
            error = "damaged GIF file: LZW code " + std::to_string(code) + " names no string";
            return false;
        }
        const std::uint32_t lastLength = last >= 0 ? length[static_cast<std::size_t>(last)] : 0;
        const std::uint32_t run = defined ? length[static_cast<std::size_t>(code)] : lastLength + 1;
        if (last >= 0 && next < kTableSize)
            length[static_cast<std::size_t>(next++)] = static_cast<std::uint16_t>(lastLength + 1);
        last = code;
        decoded += run;
    }
    return true;
}

// The first frame's codes, walked before it is decoded.
bool FirstFrameCodesNameStrings(std::span<const std::uint8_t> bytes, const ImageLimits& limits, std::string& error) {
    GifBytes input{bytes};
    GifHandle codes = OpenFirstFrame(input, limits, error);
    if (!codes) return false;
    // giflib has just read the frame's LZW code size, the byte before its
    // data.
    const int codeSize = bytes[input.offset - 1];
    const std::uint64_t pixels = std::uint64_t(codes->Image.Width) * std::uint64_t(codes->Image.Height);
    return CodesNameStrings(codes.get(), codeSize, pixels, error);
}

// The frame's own colour table, else the screen's.
const ColorMapObject* FrameColours(const GifFileType* gif, std::string& error) {
    const ColorMapObject* colours = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors) {
        error = "damaged GIF file: no colour table";
        return nullptr;
    }
    return colours;
}

// One row of colour indices as RGB.
bool IndicesToRgb(std::span<const GifPixelType> line, const ColorMapObject& colours, std::uint8_t* out,
                  std::string& error) {
    for (GifPixelType index : line) {
        if (index >= colours.ColorCount) {
            error = "damaged GIF file: colour index " + std::to_string(index) + " beyond the colour table";
            return false;
        }
        const GifColorType& colour = colours.Colors[index];
        *out++ = colour.Red;
        *out++ = colour.Green;
        *out++ = colour.Blue;
    }
    return true;
}

// The frame's rows, in the order they are stored, into `pixels` as RGB.
bool ReadFrameRows(GifFileType* gif, const GifBytes& input, const ColorMapObject& colours, const ImageFormat& format,
                   std::vector<std::uint8_t>& pixels, std::string& error) {
    std::vector<GifPixelType> line(static_cast<std::size_t>(format.width));
    for (int y : RowOrder(format.height, gif->Image.Interlace)) {
        if (DGifGetLine(gif, line.data(), format.width) == GIF_ERROR) {
            error = Reason(gif->Error, input);
            return false;
        }
        const std::size_t rowStart = format.RowBytes() * static_cast<std::size_t>(y);
        if (!IndicesToRgb(line, colours, pixels.data() + rowStart, error)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageSource> DecodeGif(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    if (!FirstFrameCodesNameStrings(bytes, limits, error)) return nullptr;
    GifBytes input{bytes};
    GifHandle gif = OpenFirstFrame(input, limits, error);
    if (!gif) return nullptr;
    const ColorMapObject* colours = FrameColours(gif.get(), error);
    if (!colours) return nullptr;
    ImageFormat format;
    format.width = gif->Image.Width;
    format.height = gif->Image.Height;
    format.mode = ColorMode::Rgb;
    std::vector<std::uint8_t> pixels(format.RowBytes() * static_cast<std::size_t>(format.height));
    if (!ReadFrameRows(gif.get(), input, *colours, format, pixels, error)) return nullptr;
    if (!ReachesTrailer(gif.get(), error, input)) return nullptr;
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

bool GifSizeFits(BlockReader& in, const ImageLimits& limits, std::string& error) {
    const auto screen = in.Bytes(0, 13);
    if (screen.empty()) return true;
    std::uint64_t at = 13;
    if (screen[10] & 0x80) at += 3u << ((screen[10] & 7) + 1);
    // Extensions are walked by their blocks' lengths up to the first
    // image descriptor.
    for (;;) {
        const int introducer = in.ByteAt(at);
        if (introducer == 0x2C) break;
        if (introducer != 0x21) return true;
        at += 2;
        for (int length = in.ByteAt(at); length != 0; length = in.ByteAt(at)) {
            if (length < 0) return true;
            at += 1 + static_cast<std::uint64_t>(length);
        }
        ++at;
    }
    const auto frame = in.Bytes(at, 10);
    if (frame.empty()) return true;
    return CheckImageSize(frame[5] | frame[6] << 8, frame[7] | frame[8] << 8, limits, error);
}

}  // namespace ham4q::imaging
