// The bundled sample picture, drawn in code: smooth gradients, where HAM's
// one-component-per-pixel changes do well, and sharp edges between
// saturated colours, where they fringe.
#pragma once

#include "host/imaging/rgb_image.h"

namespace ham4q::tools {

inline constexpr int kSampleWidth = 320;
inline constexpr int kSampleHeight = 200;

imaging::RgbImage MakeSamplePicture();

}  // namespace ham4q::tools
