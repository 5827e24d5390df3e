/*
 * Encodes an RGB picture completely in memory, then optionally saves the result to disk. libpng
 * hands its output and its errors to callbacks that share one PngOutput, reached through the two
 * user pointers given to the library. A libpng error jumps back into WriteAll, which returns
 * false, and EncodePng passes the stored message on.
 */
#include "host/imaging/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

struct PngOutput {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    output->bytes.insert(output->bytes.end(), data, data + length);
}

// Must exist although memory needs no flushing: given a null flush function, libpng falls back to
// one that treats the I/O pointer as a FILE.
void FlushNothing(png_structp) {}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    // The temporary strings are destroyed at the end of this statement, before the jump, which
    // would skip their destructors.
    output->error = std::string("cannot encode PNG: ") + message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

class PngWriteHandle {
  public:
    explicit PngWriteHandle(PngOutput& output)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, OnPngError, OnPngWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~PngWriteHandle() { png_destroy_write_struct(&png_, &info_); }
    PngWriteHandle(const PngWriteHandle&) = delete;
    PngWriteHandle& operator=(const PngWriteHandle&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    // Declared before info_, whose initializer reads it.
    png_structp png_;
    png_infop info_;
};

// Holds no objects with destructors, as libpng may longjmp back here.
bool WriteAll(png_structp png, png_infop info, const RgbImage& image, PngOutput& output) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &output, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // Rows are packed without padding: at width 100, row 2 starts at byte 600.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + rowBytes * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbImage& image, std::string& error) {
    if (!FitsImageLimits(image.width, image.height)) {
        error = ImageSizeError(image.width, image.height);
        return std::nullopt;
    }
    // WriteAll reads rows without bounds checks, so the size must match exactly: 2 by 2 pixels
    // need 12 bytes.
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        error = "picture has " + std::to_string(image.pixels.size()) + " bytes, not " +
                std::to_string(static_cast<std::size_t>(image.width) * image.height * 3);
        return std::nullopt;
    }
    // Declared before the handle so that it outlives the libpng structures pointing to it.
    PngOutput output;
    PngWriteHandle handle(output);
    if (!handle.png() || !handle.info()) {
        error = "cannot start the PNG encoder";
        return std::nullopt;
    }
    if (!WriteAll(handle.png(), handle.info(), image, output)) {
        error = output.error;
        return std::nullopt;
    }
    return std::move(output.bytes);
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    // Encoding comes before fopen truncates the target, so a picture that fails to encode leaves
    // an existing file untouched.
    const auto bytes = EncodePng(image, error);
    if (!bytes) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    // Saved because fclose may change errno.
    const int writeErrno = errno;
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace ham4q::imaging
