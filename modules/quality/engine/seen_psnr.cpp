/*
 * Blurs in two one-dimensional passes, along the rows and then down the columns, which costs 14
 * products a value where the full 7 by 7 kernel takes 49.
 */
#include "modules/quality/engine/seen_psnr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ham4q::hamx {

namespace {

constexpr int kRadius = 3;

std::array<double, 2 * kRadius + 1> GaussianTaps() {
    std::array<double, 2 * kRadius + 1> taps{};
    double sum = 0;
    for (int d = -kRadius; d <= kRadius; ++d)
        sum += taps[static_cast<std::size_t>(d + kRadius)] = std::exp(-0.5 * d * d);
    // Taps that sum to 1 keep a flat area at its own level, up to the picture's edges.
    for (double& t : taps) t /= sum;
    return taps;
}

}  // namespace

std::vector<double> SeenBlur(std::span<const std::uint8_t> rgb, int width, int height) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (rgb.size() != 3 * w * h) throw std::invalid_argument("picture of the wrong size");
    const auto taps = GaussianTaps();
    std::vector<double> across(rgb.size()), out(rgb.size());
    // In a row 5 wide, x = 4 with d = 3 gives 7, read as column 4. An empty picture never gets
    // here, as the loops do not run.
    auto clampTo = [](int v, int size) { return static_cast<std::size_t>(std::clamp(v, 0, size - 1)); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                double sum = 0;
                for (int d = -kRadius; d <= kRadius; ++d)
                    sum += taps[static_cast<std::size_t>(d + kRadius)] *
                           rgb[3 * (static_cast<std::size_t>(y) * w + clampTo(x + d, width)) + c];
                across[3 * (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) + c] = sum;
            }
    // Reads `across` and writes `out`: in place, the rows below would take in values already
    // blurred downwards.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                double sum = 0;
                for (int d = -kRadius; d <= kRadius; ++d)
                    sum += taps[static_cast<std::size_t>(d + kRadius)] *
                           across[3 * (clampTo(y + d, height) * w + static_cast<std::size_t>(x)) + c];
                out[3 * (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) + c] = sum;
            }
    return out;
}

double SeenPsnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int width, int height) {
    // Both calls check against the same width and height, so one index serves both results.
    const std::vector<double> blurredA = SeenBlur(a, width, height), blurredB = SeenBlur(b, width, height);
    double squares = 0;
    for (std::size_t i = 0; i < blurredA.size(); ++i)
        squares += (blurredA[i] - blurredB[i]) * (blurredA[i] - blurredB[i]);
    // Keeps the division below from a zero divisor; two empty pictures end here too.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    // If every blurred value differs by 1, `squares` equals the size and the result is about
    // 48.13.
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(blurredA.size()) / squares);
}

}  // namespace ham4q::hamx
