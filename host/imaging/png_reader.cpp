#include "host/imaging/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "host/imaging/image_limits.h"

namespace ham4q::host {
namespace {

// Where libpng reads from, and the first error it met.
struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    std::string error;
    bool outOfMemory = false;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->bytes.size() - input->offset < length) {
        input->error = "truncated PNG file";
        png_error(png, "truncated");
    }
    std::memcpy(out, input->bytes.data() + input->offset, length);
    input->offset += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    if (std::strstr(message, "memory") != nullptr) input->outOfMemory = true;  // libpng's "Out of memory"
    if (input->error.empty()) input->error = std::string("damaged PNG file: ") + message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

class PngReadHandle {
  public:
    explicit PngReadHandle(PngInput& input)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, OnPngError, OnPngWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~PngReadHandle() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

struct PngLayout {
    ImageFormat format;
    int passes = 1;
    std::size_t rowBytes = 0;
    std::size_t storedRowBytes = 0;  // a row as the file stores it, before widening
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
// an interlaced picture's buffer is allocated).
bool DataCanFill(std::span<const std::uint8_t> bytes, const PngLayout& layout) {
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    const std::uint64_t filtered = (std::uint64_t{layout.storedRowBytes} + 1) * static_cast<std::uint64_t>(layout.format.height);
    return filtered <= std::uint64_t{bytes.size()} * kMaxDeflateRatio;
}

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

    if (bitDepth == 16) png_set_scale_16(png);  // rounds, as ImageMagick reduces 16 bits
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

bool ReadRows(png_structp png, const PngLayout& layout, std::vector<std::uint8_t>& pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const std::size_t rowBytes = layout.rowBytes;
    const auto height = static_cast<std::size_t>(layout.format.height);
    if (layout.passes == 1) {
        // Grow with the rows actually decoded, so a file that claims a big
        // picture but holds little data costs little memory.
        for (std::size_t y = 0; y < height; ++y) {
            pixels.resize((y + 1) * rowBytes);
            png_read_row(png, pixels.data() + y * rowBytes, nullptr);
        }
    } else {
        // Every row is needed from the first pass on; the caller has checked
        // that the file's data can fill them.
        pixels.resize(height * rowBytes);
        for (int pass = 0; pass < layout.passes; ++pass)
            for (std::size_t y = 0; y < height; ++y) png_read_row(png, pixels.data() + y * rowBytes, nullptr);
    }
    png_read_end(png, nullptr);  // the rest of the data and IEND: a cut file ends early
    return true;
}

}  // namespace

std::unique_ptr<ImageSource> DecodePng(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!HasPngSignature(bytes)) {
        error = "not a PNG file";
        return nullptr;
    }
    long width = 0, height = 0;
    if (ReadIhdrSize(bytes, width, height) && !FitsImageLimits(width, height)) {
        error = ImageSizeError(width, height);
        return nullptr;
    }

    PngInput input{bytes, 0, {}};
    PngReadHandle handle(input);
    if (!handle.png() || !handle.info()) {
        error = "cannot start the PNG decoder";
        return nullptr;
    }
    png_set_read_fn(handle.png(), &input, ReadFromMemory);
    png_set_user_limits(handle.png(), kMaxImageSide, kMaxImageSide);
    // Ancillary chunks (text, profiles) are not used; keep them from
    // inflating into large buffers.
    png_set_chunk_malloc_max(handle.png(), 8u << 20);

    PngLayout layout;
    if (!ReadHeader(handle.png(), handle.info(), layout)) {
        if (input.outOfMemory) throw std::bad_alloc();
        error = input.error;
        return nullptr;
    }
    if (layout.rowBytes != layout.format.RowBytes()) {
        error = "unsupported PNG layout";
        return nullptr;
    }
    if (layout.passes > 1 && !DataCanFill(bytes, layout)) {
        error = "truncated PNG file";
        return nullptr;
    }
    std::vector<std::uint8_t> pixels;
    if (!ReadRows(handle.png(), layout, pixels)) {
        if (input.outOfMemory) throw std::bad_alloc();
        error = input.error;
        return nullptr;
    }
    return std::make_unique<MemoryImage>(layout.format, std::move(pixels));
}

}  // namespace ham4q::host
