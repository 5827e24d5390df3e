/*
 * Adds up the squared differences of two equally sized pixel arrays and turns their mean into
 * decibels; identical pictures give infinity, which the formatting prints as "inf".
 */
#include "host/imaging/psnr.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace ham4q::imaging {

std::optional<double> Psnr(const RgbImage& a, const RgbImage& b, std::string& error) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        error = "pictures differ in size: " + std::to_string(a.width) + " x " + std::to_string(a.height) + " and " +
                std::to_string(b.width) + " x " + std::to_string(b.height);
        return std::nullopt;
    }
    if (a.pixels.empty()) {
        error = "pictures have no pixels";
        return std::nullopt;
    }
    // Integer sum: exact for any picture within the size limits.
    unsigned long long squares = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int difference = int{a.pixels[i]} - int{b.pixels[i]};
        // The difference lies in -255 to 255, so its square, at most 65025, fits an int.
        squares += static_cast<unsigned long long>(difference * difference);
    }
    // Leaves before a zero mean becomes the divisor below.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    const double mse = static_cast<double>(squares) / static_cast<double>(a.pixels.size());
    // When every sample is off by 1, mse is 1 and the result 48.13 dB.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::string FormatPsnr(double psnr) {
    if (std::isinf(psnr)) return "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", psnr);
    return text;
}

}  // namespace ham4q::imaging
