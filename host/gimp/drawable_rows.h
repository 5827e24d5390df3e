// The picture GIMP hands over, as the module asks for it: one row at a
// time from the drawable's buffer, in the colour mode of its type (RGB in
// R'G'B' u8, grey in Y' u8, indexed as its indices with the image's
// colour map).  Alpha is dropped and the colour under it kept.
#pragma once

#include <libgimp/gimp.h>

#include <vector>

#include "host/imaging/image_source.h"

namespace ham4q::gimp {

class DrawableRows final : public imaging::ImageSource {
  public:
    DrawableRows(gint32 image, gint32 drawable);
    ~DrawableRows() override;
    DrawableRows(const DrawableRows&) = delete;
    DrawableRows& operator=(const DrawableRows&) = delete;

    const imaging::ImageFormat& Format() const override { return format_; }
    void ReadRow(int row, std::span<std::uint8_t> out) override;

  private:
    imaging::ImageFormat format_;
    GeglBuffer* buffer_;
    const Babl* pixels_;                 // the format rows are read in
    int bytesPerPixel_;                  // of that format
    std::vector<std::uint8_t> indexed_;  // an indexed row with its alpha
};

}  // namespace ham4q::gimp
