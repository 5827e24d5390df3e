// The error-diffusion kernels: where a pixel's error goes, at a strength
// of 25 to 100 %. Weights are in units of 1/kErrorScale of the error, a
// scale every kernel's fractions (sixteenths, quarters, eighths and
// forty-eighths) at every whole percentage divide exactly:
//
//   kernel            this row      row below              two rows below
//                     x+1  x+2      x-2 x-1  x  x+1 x+2    x-2 x-1  x  x+1 x+2
//   Floyd-Steinberg   7    -        -   3    5  1   -      -            /16
//   Sierra Lite       2    -        -   1    1  -   -      -            /4
//   Atkinson          1    1        -   1    1  1   -      -   -    1  -   /8
//   Jarvis-Judice-Ninke 7  5        3   5    7  5   3      1   3    5  3  1 /48
//
// Atkinson spreads 6/8 of the error and drops the rest, which keeps
// highlights and shadows clean.
#pragma once

#include <array>
#include <cstdint>

namespace ham4q::hamx {

enum class Dither;

inline constexpr int kErrorScale = 4800;

struct DitherKernel {
    std::array<std::int32_t, 2> right{};   // to x+1, x+2
    std::array<std::int32_t, 5> below{};   // to x-2 .. x+2 on the next row
    std::array<std::int32_t, 5> below2{};  // to x-2 .. x+2 two rows down
    // Rows below that get some of the error: 0, 1 or 2.
    int Rows() const;
};

// The kernel of an error-diffusing dither at `strength` percent, 25 to
// 100 (for the seen dither, Floyd-Steinberg's: what the fast quality,
// which has no beam, does for it); all zero for none and ordered.
DitherKernel KernelOf(Dither dither, int strength);

// What the seen dither's rows send down (see row_coder.cpp): each pixel's
// error to the pixel below and the two to its right, 1 2 1, four fifths
// of it to the next row and one fifth two rows down, at `strength` %.
DitherKernel SeenKernel(int strength);

// value / kErrorScale rounded down, for either sign.
inline std::int32_t ScaledDown(std::int32_t value) {
    return value >= 0 ? value / kErrorScale : -((-value + kErrorScale - 1) / kErrorScale);
}

}  // namespace ham4q::hamx
