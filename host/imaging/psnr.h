// Peak signal-to-noise ratio of two RGB pictures of the same size, over
// all three channels, with 255 as the peak.
#pragma once

#include <optional>
#include <string>

#include "host/imaging/rgb_image.h"

namespace ham4q::imaging {

// The PSNR in dB (+infinity for identical pictures), or nullopt with
// `error` set when the sizes differ.
std::optional<double> Psnr(const RgbImage& a, const RgbImage& b, std::string& error);

// "inf" for identical pictures, otherwise the figure with two decimals.
std::string FormatPsnr(double psnr);

}  // namespace ham4q::imaging
