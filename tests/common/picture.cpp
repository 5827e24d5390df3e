/*
 * Fills pictures byte by byte from a generator seeded by the caller, so the same size and seed
 * give the same picture again in the same build. One draws plain noise; the other computes colours
 * from the position and adds a little grain.
 */
#include "common/picture.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace ham4q::pictures {

Picture Noise(int width, int height, std::uint32_t seed) {
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    std::mt19937 rng(seed);
    for (auto& byte : p.rgb) byte = static_cast<std::uint8_t>(rng() & 0xFF);
    return p;
}

Picture Smooth(int width, int height, std::uint32_t seed) {
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-3, 3);
    // The fraction is dropped before the grain is added: 200.7 with a grain of -3 gives 197.
    auto level = [&](double v) { return static_cast<std::uint8_t>(std::clamp(int(v) + grain(rng), 0, 255)); };
    std::uint8_t* out = p.rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            double r = 40 + 160 * fy, g = 80 + 120 * fx * fy, b = 200 - 150 * fy;
            // A disc and a band of other colours.
            const double dx = fx - 0.6, dy = fy - 0.4;
            // The radius is 0.2 (squared, 0.04) in fractions of width and height, so the disc is
            // an ellipse unless the picture is square.
            if (dx * dx + dy * dy < 0.04) r = 220 - 60 * fx, g = 180, b = 40;
            if (fy > 0.75) r = 60 + 40 * std::sin(fx * 12), g = 120 + 30 * fx, b = 50;
            *out++ = level(r);
            *out++ = level(g);
            *out++ = level(b);
        }
    }
    return p;
}

}  // namespace ham4q::pictures
