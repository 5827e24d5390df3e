/*
 * Builds a picture in two calls, so that a target can read its own choices between them. The
 * format from the first goes by value into the second, which adds the palette and uses up the
 * input.
 */
#include "fuzz/fuzz_picture.h"

namespace ham4q::fuzz {

imaging::ImageFormat PictureFormat(FuzzBytes& in, int largestSide) {
    imaging::ImageFormat format;
    const imaging::ColorMode modes[] = {imaging::ColorMode::Grayscale, imaging::ColorMode::Indexed,
                                        imaging::ColorMode::Rgb};
    format.mode = modes[in.Byte() % 3];
    format.width = in.Between(1, largestSide);
    format.height = in.Between(1, largestSide);
    return format;
}

FuzzPicture PaintPicture(FuzzBytes& in, imaging::ImageFormat format) {
    if (format.mode == imaging::ColorMode::Indexed)
        for (int k = 0; k < 256; ++k) {
            format.red[k] = in.Byte();
            format.green[k] = in.Byte();
            format.blue[k] = in.Byte();
        }
    std::vector<std::uint8_t> pixels(format.RowBytes() * static_cast<std::size_t>(format.height));
    const auto paint = in.Rest();
    // Three paint bytes over eight pixel bytes repeat as 0 1 2 0 1 2 0 1; with none left the
    // picture is all zeros.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = paint.empty() ? 0 : paint[i % paint.size()];
    return {format, std::move(pixels)};
}

}  // namespace ham4q::fuzz
