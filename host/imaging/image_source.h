// Pixels for an export: an image source delivers any requested row, in
// whatever order the module asks for rows, in the layout of the colour
// mode (one byte per pixel for grayscale and indexed, three for RGB).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ham4q::imaging {

enum class ColorMode : std::int16_t { Grayscale = 1, Indexed = 2, Rgb = 3 };

inline int BytesPerPixel(ColorMode mode) { return mode == ColorMode::Rgb ? 3 : 1; }

struct ImageFormat {
    int width = 0;
    int height = 0;
    ColorMode mode = ColorMode::Rgb;
    // Indexed colour: the levels of each index (entries past the palette 0).
    std::array<std::uint8_t, 256> red{}, green{}, blue{};

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * BytesPerPixel(mode); }
};

class ImageSource {
  public:
    virtual ~ImageSource() = default;
    virtual const ImageFormat& Format() const = 0;
    // Fills `out` (Format().RowBytes() bytes) with row `row`, 0 at the top.
    virtual void ReadRow(int row, std::span<std::uint8_t> out) = 0;
    // Why rows can no longer be delivered as the picture has them (a
    // source that reads its file as rows are asked for finds it cut,
    // changed or unreadable); empty while every row has been right. Once
    // set, the row just read and any after it are not the picture's.
    virtual std::string_view RowError() const { return {}; }
};

// A picture held whole in memory.
class MemoryImage final : public ImageSource {
  public:
    MemoryImage(ImageFormat format, std::vector<std::uint8_t> pixels) : format_(format), pixels_(std::move(pixels)) {}
    const ImageFormat& Format() const override { return format_; }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        const std::size_t bytes = format_.RowBytes();
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(bytes * static_cast<std::size_t>(row)), bytes,
                    out.begin());
    }
    std::span<const std::uint8_t> Pixels() const { return pixels_; }

  private:
    ImageFormat format_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace ham4q::imaging
