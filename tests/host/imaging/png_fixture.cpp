/*
 * Encodes small PNG files in memory with libpng, so that tests can state a picture as plain bytes.
 * The two public functions create the libpng structures and the output vector, and hand them to a
 * helper that does the encoding. libpng passes its output to a callback that appends to that
 * vector. A libpng error makes the helper return false, and the public function then frees the
 * structures and throws.
 */
#include "host/imaging/png_fixture.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace ham4q::imaging::testing {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The vector needs no flushing, but a null flush function would make libpng use its default one,
// which expects a FILE*.
void NoFlush(png_structp) {}

bool Encode(png_structp png, png_infop info, const PngFixture& f, std::vector<std::uint8_t>& out) {
    // libpng reports errors by jumping back here, so this must come before the calls that can
    // fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bitDepth,
                 f.colorType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(f.palette.data()),
                     static_cast<int>(f.palette.size() / 3));
    png_write_info(png, info);
    // Derived from the data, so packed rows work: 2 bytes for 5 pixels of 2 bits. The height must
    // not be 0.
    const std::size_t rowBytes = f.rows.size() / static_cast<std::size_t>(f.height);
    // Gives 7 for Adam7 and 1 otherwise. Each pass is offered the full rows, and libpng picks out
    // its pixels.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < f.height; ++y) png_write_row(png, f.rows.data() + rowBytes * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

bool EncodeFlat(png_structp png, png_infop info, int width, int height, std::uint8_t level,
                std::vector<std::uint8_t>& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row serves for the whole height, so a tall picture needs no more memory here.
    const std::vector<std::uint8_t> row(static_cast<std::size_t>(width), level);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> MakeFlatPng(int width, int height, std::uint8_t level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    const bool ok = EncodeFlat(png, info, width, height, level, out);
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("test PNG could not be written");
    return out;
}

std::vector<std::uint8_t> MakePng(const PngFixture& fixture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    const bool ok = Encode(png, info, fixture, out);
    // Freed before the throw, so a failure doesn't leak them.
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("test PNG could not be written");
    return out;
}

}  // namespace ham4q::imaging::testing
