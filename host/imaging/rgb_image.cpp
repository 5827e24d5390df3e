/*
 * Expands a source of any colour mode to three bytes per pixel, reading rows top down into one
 * reused buffer while a single output iterator runs through the picture.
 */
#include "host/imaging/rgb_image.h"

namespace ham4q::imaging {

RgbImage ToRgb(ImageSource& source) {
    const ImageFormat& format = source.Format();
    RgbImage image{format.width, format.height, {}};
    image.pixels.resize(static_cast<std::size_t>(format.width) * format.height * 3);
    std::vector<std::uint8_t> row(format.RowBytes());
    auto out = image.pixels.begin();
    for (int y = 0; y < format.height; ++y) {
        // A row's failure is not reported from here; the caller has to look at the source's
        // RowError afterwards.
        source.ReadRow(y, row);
        for (int x = 0; x < format.width; ++x) {
            switch (format.mode) {
                case ColorMode::Rgb: out = std::copy_n(row.begin() + 3 * x, 3, out); break;
                case ColorMode::Grayscale: out = std::fill_n(out, 3, row[x]); break;
                case ColorMode::Indexed:
                    *out++ = format.red[row[x]];
                    *out++ = format.green[row[x]];
                    *out++ = format.blue[row[x]];
                    break;
            }
        }
    }
    return image;
}

}  // namespace ham4q::imaging
