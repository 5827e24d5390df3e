#include "tools/sample_picture.h"

#include <algorithm>
#include <cmath>

namespace ham4q::tools {
namespace {

struct Rgb {
    double r, g, b;
};

// Hue 0..6 at full saturation and value 1.
Rgb Hue(double h) {
    const double x = 1.0 - std::abs(std::fmod(h, 2.0) - 1.0);
    switch (static_cast<int>(h) % 6) {
        case 0: return {1, x, 0};
        case 1: return {x, 1, 0};
        case 2: return {0, 1, x};
        case 3: return {0, x, 1};
        case 4: return {x, 0, 1};
        default: return {1, 0, x};
    }
}

// The top band: a sky from deep blue to a warm horizon, a hard-edged sun.
Rgb Sky(int x, int y) {
    const double t = y / 79.0;
    Rgb sky{0.10 + 0.85 * t, 0.20 + 0.55 * t, 0.60 - 0.25 * t};
    sky.r += 0.08 * std::sin(x / 40.0);  // a slow horizontal swell
    const double dx = x - 250, dy = y - 40;
    if (dx * dx + dy * dy < 22 * 22) return {1.0, 0.86, 0.25};
    return sky;
}

// The middle band: every hue across, from dark to light downwards.
Rgb Rainbow(int x, int y) {
    const Rgb hue = Hue(6.0 * x / kSampleWidth);
    const double v = (y - 80) / 59.0;
    const double light = std::max(0.0, v - 0.5) * 2.0;
    const double value = std::min(1.0, 0.3 + 1.4 * v);
    return {value * (hue.r + (1 - hue.r) * light), value * (hue.g + (1 - hue.g) * light),
            value * (hue.b + (1 - hue.b) * light)};
}

// The bottom band: saturated bars, a red and cyan checkerboard and thin
// white lines on black: every edge changes more than one component.
Rgb Edges(int x, int y) {
    static const Rgb kBars[8] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                 {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    if (x < 160) return kBars[x / 20];
    if (x < 240) return ((x / 4 + y / 4) % 2) ? Rgb{0.9, 0.1, 0.1} : Rgb{0.1, 0.8, 0.9};
    return (x % 6 == 0 || y % 6 == 0) ? Rgb{1, 1, 1} : Rgb{0, 0, 0};
}

std::uint8_t Level(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

imaging::RgbImage MakeSamplePicture() {
    imaging::RgbImage image{kSampleWidth, kSampleHeight, {}};
    image.pixels.reserve(static_cast<std::size_t>(kSampleWidth) * kSampleHeight * 3);
    for (int y = 0; y < kSampleHeight; ++y)
        for (int x = 0; x < kSampleWidth; ++x) {
            const Rgb c = y < 80 ? Sky(x, y) : y < 140 ? Rainbow(x, y) : Edges(x, y);
            image.pixels.push_back(Level(c.r));
            image.pixels.push_back(Level(c.g));
            image.pixels.push_back(Level(c.b));
        }
    return image;
}

}  // namespace ham4q::tools
