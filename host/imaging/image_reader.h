// Opening any supported input picture: PNG through libpng, the other
// formats through stb_image, chosen by the file's contents.
#pragma once

#include <memory>
#include <string>

#include "host/image_source.h"

namespace ham4q::host {

// The picture at `path`, or nullptr with `error` naming the reason (for
// example "cannot open: No such file or directory", "is a directory",
// "empty file", "not a PNG file", "truncated PNG file", "unsupported image
// format", "image is 40000 x 40000 pixels; at most 32767 per side").
std::unique_ptr<ImageSource> OpenImage(const std::string& path, std::string& error);

}  // namespace ham4q::host
