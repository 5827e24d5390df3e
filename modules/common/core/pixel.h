// One pixel of the picture as both modules read it from the host's rows,
// 0 to 255 per component: what the colour engines take in.
#pragma once

#include <cstdint>

namespace ham4q {

struct Pixel {
    std::int16_t red, green, blue;
};

}  // namespace ham4q
