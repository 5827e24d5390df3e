/*
 * Settles once, in the constructor, which pixel format rows are fetched in, and every row read
 * then uses it. Whether indexed_ is empty picks the path: straight into the caller's memory, or
 * through a scratch row from which only the indices are copied.
 */
#include "host/gimp/drawable_rows.h"

#include <algorithm>

namespace ham4q::gimp {

DrawableRows::DrawableRows(gint32 image, gint32 drawable) : buffer_(gimp_drawable_get_buffer(drawable)) {
    format_.width = gimp_drawable_width(drawable);
    format_.height = gimp_drawable_height(drawable);
    if (gimp_drawable_is_indexed(drawable)) {
        // The drawable's own format holds the index (and alpha) as stored.
        format_.mode = imaging::ColorMode::Indexed;
        pixels_ = gimp_drawable_get_format(drawable);
        gint colors = 0;
        guchar* map = gimp_image_get_colormap(image, &colors);
        for (int i = 0; i < std::min(colors, 256); ++i) {
            format_.red[i] = map[3 * i];
            format_.green[i] = map[3 * i + 1];
            format_.blue[i] = map[3 * i + 2];
        }
        // libgimp returns a copy of the colour map that the caller must free.
        g_free(map);
    } else if (gimp_drawable_is_gray(drawable)) {
        format_.mode = imaging::ColorMode::Grayscale;
        pixels_ = babl_format("Y' u8");
    } else {
        format_.mode = imaging::ColorMode::Rgb;
        pixels_ = babl_format("R'G'B' u8");
    }
    bytesPerPixel_ = babl_format_get_bytes_per_pixel(pixels_);
    // Index and alpha lie side by side: at 2 bytes a pixel, a row of 4 pixels takes 8 bytes, with
    // its indices at 0, 2, 4 and 6.
    if (format_.mode == imaging::ColorMode::Indexed && bytesPerPixel_ > 1)
        indexed_.resize(static_cast<std::size_t>(format_.width) * bytesPerPixel_);
}

DrawableRows::~DrawableRows() { g_object_unref(buffer_); }

// The caller's span must hold three bytes a pixel for Rgb and one otherwise.
void DrawableRows::ReadRow(int row, std::span<std::uint8_t> out) {
    const GeglRectangle line = {0, row, format_.width, 1};
    if (indexed_.empty()) {
        gegl_buffer_get(buffer_, &line, 1.0, pixels_, out.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
        return;
    }
    gegl_buffer_get(buffer_, &line, 1.0, pixels_, indexed_.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    for (int x = 0; x < format_.width; ++x) out[x] = indexed_[static_cast<std::size_t>(x) * bytesPerPixel_];
}

}  // namespace ham4q::gimp
