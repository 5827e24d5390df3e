// A test picture as the host library's in-memory RGB image.
#pragma once

#include <utility>

#include "common/picture.h"
#include "host/imaging/image_source.h"

namespace ham4q::pictures {

inline host::MemoryImage AsMemoryImage(Picture picture) {
    host::ImageFormat format;
    format.width = picture.width;
    format.height = picture.height;
    format.mode = host::ColorMode::Rgb;
    return {format, std::move(picture.rgb)};
}

}  // namespace ham4q::pictures
