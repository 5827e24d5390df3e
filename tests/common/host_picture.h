// A test picture as the host library's in-memory RGB image.
#pragma once

#include <utility>

#include "common/picture.h"
#include "host/imaging/image_source.h"

namespace ham4q::pictures {

inline imaging::MemoryImage AsMemoryImage(Picture picture) {
    imaging::ImageFormat format;
    format.width = picture.width;
    format.height = picture.height;
    format.mode = imaging::ColorMode::Rgb;
    return {format, std::move(picture.rgb)};
}

}  // namespace ham4q::pictures
