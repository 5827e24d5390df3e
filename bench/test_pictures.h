// Pictures for the benchmarks: 8-bit RGB, row by row.
#pragma once

#include <cstdint>
#include <vector>

namespace ham4q_bench {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// Every component drawn uniformly from 0 to 255: the census's worst case.
Picture NoisePicture(int width, int height, std::uint32_t seed);

// Soft gradients and a few shapes with a little grain, as in a photograph
// of a calm scene: most pixels are within the reach of a modify code.
Picture SmoothPicture(int width, int height, std::uint32_t seed);

}  // namespace ham4q_bench
