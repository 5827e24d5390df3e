#include "host/imaging/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

// Where libpng reads from, and the first error it met.
struct PngInput {
    PngInput(InputBytes& bytes, std::size_t blockBytes) : reader(bytes, blockBytes) {}
    BlockReader reader;
    std::uint64_t offset = 0;
    std::string error;
    bool outOfMemory = false;
};

void ReadFromInput(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    const auto bytes = input->reader.Bytes(input->offset, length);
    if (bytes.size() != length) {
        input->error = input->reader.Error().empty() ? "truncated PNG file" : input->reader.Error();
        png_error(png, "truncated");
    }
    std::memcpy(out, bytes.data(), length);
    input->offset += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    if (std::strstr(message, "memory") != nullptr) input->outOfMemory = true;  // libpng's "Out of memory"
    if (input->error.empty()) input->error = std::string("damaged PNG file: ") + message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct PngLayout {
    ImageFormat format;
    int passes = 1;
    std::size_t rowBytes = 0;
    std::size_t storedRowBytes = 0;  // a row as the file stores it, before widening
};

// The steps that may longjmp back hold no objects with destructors.
bool ReadHeader(png_structp png, png_infop info, PngLayout& layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    layout.format.width = static_cast<int>(width);
    layout.format.height = static_cast<int>(height);
    layout.storedRowBytes = png_get_rowbytes(png, info);

    // Rounds exactly (v x 255 / 65535), as netpbm's `pamdepth 255` and
    // ImageMagick's `-set depth 8` do.
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        layout.format.mode = ColorMode::Indexed;
        png_set_packing(png);
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &palette, &count)) {
            for (int i = 0; i < count && i < 256; ++i) {
                layout.format.red[i] = palette[i].red;
                layout.format.green[i] = palette[i].green;
                layout.format.blue[i] = palette[i].blue;
            }
        }
    } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        layout.format.mode = ColorMode::Grayscale;
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    } else {
        layout.format.mode = ColorMode::Rgb;
    }
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, const PngLayout& layout, std::uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const std::size_t rowBytes = layout.rowBytes;
    const auto height = static_cast<std::size_t>(layout.format.height);
    for (int pass = 0; pass < layout.passes; ++pass)
        for (std::size_t y = 0; y < height; ++y) png_read_row(png, pixels + y * rowBytes, nullptr);
    png_read_end(png, nullptr);  // the rest of the data and IEND: a cut file ends early
    return true;
}

bool ReadOneRow(png_structp png, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool ReadEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

// One run of libpng over the input, from its signature on.
class PngDecoder {
  public:
    PngDecoder(InputBytes& bytes, std::size_t blockBytes)
        : input_(bytes, blockBytes),
          png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &input_, OnPngError, OnPngWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        if (!png_ || !info_) return;
        png_set_read_fn(png_, &input_, ReadFromInput);
        png_set_user_limits(png_, kMaxImageSide, kMaxImageSide);
        // Ancillary chunks (text, profiles) are not used; keep them from
        // inflating into large buffers.
        png_set_chunk_malloc_max(png_, 8u << 20);
    }
    ~PngDecoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool Started() const { return png_ && info_; }
    // Each step, false with Error() set; out of memory is thrown.
    bool Header(PngLayout& layout) { return Check(ReadHeader(png_, info_, layout)); }
    bool Rows(const PngLayout& layout, std::uint8_t* pixels) { return Check(ReadRows(png_, layout, pixels)); }
    bool Row(std::uint8_t* row) { return Check(ReadOneRow(png_, row)); }
    bool End() { return Check(ReadEnd(png_)); }
    const std::string& Error() const { return input_.error; }

  private:
    bool Check(bool ok) {
        if (!ok && input_.outOfMemory) throw std::bad_alloc();
        return ok;
    }

    PngInput input_;
    png_structp png_;
    png_infop info_;
};

// A picture decoded whole, in a buffer never cleared first (every byte is
// a decoded one).
class DecodedPng final : public ImageSource {
  public:
    DecodedPng(const ImageFormat& format, std::unique_ptr<std::uint8_t[]> pixels)
        : format_(format), pixels_(std::move(pixels)) {}
    const ImageFormat& Format() const override { return format_; }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        const std::size_t bytes = format_.RowBytes();
        std::copy_n(pixels_.get() + bytes * static_cast<std::size_t>(row), bytes, out.begin());
    }

  private:
    ImageFormat format_;
    std::unique_ptr<std::uint8_t[]> pixels_;
};

// A picture decoded again each time its rows are walked from the top.
class StreamedPng final : public ImageSource {
  public:
    StreamedPng(std::unique_ptr<InputBytes> input, const PngLayout& layout, std::size_t blockBytes,
                std::unique_ptr<PngDecoder> started)
        : input_(std::move(input)), layout_(layout), blockBytes_(blockBytes), decoder_(std::move(started)) {}
    const ImageFormat& Format() const override { return layout_.format; }

    void ReadRow(int row, std::span<std::uint8_t> out) override {
        if (!rowError_.empty() || !Deliver(row, out)) std::fill(out.begin(), out.end(), std::uint8_t{0});
    }
    std::string_view RowError() const override { return rowError_; }

  private:
    bool Deliver(int row, std::span<std::uint8_t> out) {
        if (!decoder_ || row < nextRow_) {
            decoder_.reset();
            decoder_ = std::make_unique<PngDecoder>(*input_, blockBytes_);
            nextRow_ = 0;
            PngLayout again;
            if (!decoder_->Started()) return Fail("cannot start the PNG decoder");
            if (!decoder_->Header(again)) return Fail(decoder_->Error());
            if (again.rowBytes != layout_.rowBytes || again.format.height != layout_.format.height)
                return Fail("damaged PNG file: the file changed while it was read");
        }
        for (; nextRow_ <= row; ++nextRow_)
            if (!decoder_->Row(out.data())) return Fail(decoder_->Error());
        // Past the last row, the rest of the file must be there too.
        if (nextRow_ == layout_.format.height && !decoder_->End()) return Fail(decoder_->Error());
        return true;
    }
    bool Fail(const std::string& error) {
        rowError_ = error.empty() ? "damaged PNG file" : error;
        decoder_.reset();
        return false;
    }

    std::unique_ptr<InputBytes> input_;
    PngLayout layout_;
    std::size_t blockBytes_;
    std::unique_ptr<PngDecoder> decoder_;
    int nextRow_ = 0;
    std::string rowError_;
};

// The width and height from the IHDR chunk, which a valid PNG has right
// after the signature; read here so an oversized picture is named before
// libpng sees it.
bool ReadIhdrSize(std::span<const std::uint8_t> bytes, long& width, long& height) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned long>(bytes[at]) << 24) | (static_cast<unsigned long>(bytes[at + 1]) << 16) |
               (static_cast<unsigned long>(bytes[at + 2]) << 8) | bytes[at + 3];
    };
    width = static_cast<long>(be32(16));
    height = static_cast<long>(be32(20));
    return true;
}

// Deflate expands at most 1032 times, so a file whose whole size could
// not inflate to the picture's filtered rows is cut short (checked before
// the picture's buffer is allocated).
bool DataCanFill(std::uint64_t fileSize, const PngLayout& layout) {
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    const std::uint64_t filtered =
        (std::uint64_t{layout.storedRowBytes} + 1) * static_cast<std::uint64_t>(layout.format.height);
    return filtered <= fileSize * kMaxDeflateRatio;
}

}  // namespace

std::unique_ptr<ImageSource> OpenPng(std::unique_ptr<InputBytes> input, std::string& error,
                                     const PngReadOptions& options) {
    {
        BlockReader start(*input, 64);
        const auto head = start.Bytes(0, static_cast<std::size_t>(std::min<std::uint64_t>(input->Size(), 24)));
        if (!HasPngSignature(head)) {
            error = start.Failed() && !start.Error().empty() ? start.Error() : "not a PNG file";
            return nullptr;
        }
        long width = 0, height = 0;
        if (ReadIhdrSize(head, width, height) && !CheckImageSize(width, height, options.limits, error)) return nullptr;
    }
    auto decoder = std::make_unique<PngDecoder>(*input, options.blockBytes);
    // libpng's structures are refused only for memory.
    if (!decoder->Started()) throw std::bad_alloc();
    PngLayout layout;
    if (!decoder->Header(layout)) {
        error = decoder->Error();
        return nullptr;
    }
    if (!CheckImageSize(layout.format.width, layout.format.height, options.limits, error)) return nullptr;
    if (layout.rowBytes != layout.format.RowBytes()) {
        error = "unsupported PNG layout";
        return nullptr;
    }
    if (!DataCanFill(input->Size(), layout)) {
        error = "truncated PNG file";
        return nullptr;
    }
    const std::size_t decodedBytes = layout.rowBytes * static_cast<std::size_t>(layout.format.height);
    if (layout.passes == 1 && decodedBytes > options.wholeDecodeLimit)
        return std::make_unique<StreamedPng>(std::move(input), layout, options.blockBytes, std::move(decoder));
    // Asked for without throwing and refused here by hand: a sanitizer's
    // runtime ends the program where a throwing new fails, and running
    // out of memory must stay a reported failure there too.
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[decodedBytes]);
    if (!pixels) throw std::bad_alloc();
    if (!decoder->Rows(layout, pixels.get())) {
        error = decoder->Error();
        return nullptr;
    }
    return std::make_unique<DecodedPng>(layout.format, std::move(pixels));
}

std::unique_ptr<ImageSource> DecodePng(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    if (!HasPngSignature(bytes)) {
        error = "not a PNG file";
        return nullptr;
    }
    PngReadOptions options;
    options.limits = limits;
    return OpenPng(std::make_unique<MemoryInput>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), error,
                   options);
}

}  // namespace ham4q::imaging
