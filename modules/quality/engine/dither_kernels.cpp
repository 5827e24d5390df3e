/*
 * Turns a dither choice and a strength into integer weights that spread a pixel's error, all zero
 * when the dither diffuses none. A strength out of range is clamped, not refused, and is already
 * multiplied into the weights.
 */
#include "modules/quality/engine/dither_kernels.h"

#include <algorithm>

#include "modules/quality/engine/quality_encoder.h"

namespace ham4q::hamx {

int DitherKernel::Rows() const {
    // The farther row is tested first: a kernel that reaches it needs two rows, whatever the
    // nearer one holds.
    auto any = [](const auto& row) {
        return std::any_of(row.begin(), row.end(), [](std::int32_t w) { return w != 0; });
    };
    return any(below2) ? 2 : any(below) ? 1 : 0;
}

DitherKernel KernelOf(Dither dither, int strength) {
    struct Fractions {
        int denominator;
        DitherKernel weights;
    };
    Fractions f{1, {}};
    switch (dither) {
        case Dither::FloydSteinberg:
        case Dither::Seen: f = {16, {{7, 0}, {0, 3, 5, 1, 0}, {}}}; break;
        case Dither::SierraLite: f = {4, {{2, 0}, {0, 1, 1, 0, 0}, {}}}; break;
        case Dither::Atkinson: f = {8, {{1, 1}, {0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}}}; break;
        case Dither::JarvisJudiceNinke: f = {48, {{7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}}; break;
        case Dither::None:
        case Dither::Ordered: return {};
    }
    // kErrorScale is 48 * 100: a weight w/denominator at `strength` %.
    const std::int32_t unit = 48 / f.denominator * std::clamp(strength, kLeastStrength, kMostStrength);
    DitherKernel kernel = f.weights;
    for (auto* row : {&kernel.below, &kernel.below2})
        for (auto& w : *row) w *= unit;
    for (auto& w : kernel.right) w *= unit;
    return kernel;
}

DitherKernel SeenKernel(int strength) {
    // kErrorScale / 5 = 960 per unit at full strength.
    const std::int32_t unit = kErrorScale / 5 / kMostStrength * std::clamp(strength, kLeastStrength, kMostStrength);
    DitherKernel kernel;
    kernel.below = {0, 0, 4 * unit, 8 * unit, 4 * unit};
    kernel.below2 = {0, 0, unit, 2 * unit, unit};
    return kernel;
}

}  // namespace ham4q::hamx
