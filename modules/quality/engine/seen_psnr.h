// The PSNR of a picture as a person sees it: both pictures blurred by a
// Gaussian of sigma 1 pixel (taps to 3 pixels each way, edges repeated),
// the usual measure of halftones, where the plain PSNR punishes the fine
// patterns that dithering trades for smoother shades.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ham4q::hamx {

// The blur of one picture, three values a pixel, in floating point.
std::vector<double> SeenBlur(std::span<const std::uint8_t> rgb, int width, int height);

// 10 log10(255^2 / mean squared error) of the blurred pictures, over every
// gun; infinity when they are equal. Both hold width x height x 3 bytes.
double SeenPsnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int width, int height);

}  // namespace ham4q::hamx
