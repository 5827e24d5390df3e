// The pictures the tests and the benchmarks feed the colour engine and the
// module: 8-bit RGB, rows top first, and the generators that draw them.
#pragma once

#include <cstdint>
#include <vector>

namespace ham4q::pictures {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes: red, green, blue per pixel

    const std::uint8_t* At(int x, int y) const {
        return rgb.data() + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x);
    }
};

// Every component drawn uniformly from 0 to 255: the census's worst case.
Picture Noise(int width, int height, std::uint32_t seed);

// Soft gradients and a few shapes with a little grain, as in a photograph
// of a calm scene: most pixels are within the reach of a modify code.
Picture Smooth(int width, int height, std::uint32_t seed);

}  // namespace ham4q::pictures
