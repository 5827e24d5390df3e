// The encoder a span of a row at a time.  Per pixel it does what the row
// driver and EncodePixel do together: add the diffused error, choose the
// modify code or a base colour, diffuse the new error; but the held
// colour, the previous code and the shares on their way stay in locals,
// and the shares of the row below are added up before they are stored.
//
// The choice stays a branch: working out every candidate and picking one
// with masks spared the mispredictions on pictures with grain, but put the
// choice on the chain from one pixel's held colour to the next, and was
// slower on smooth pictures, where the branches are predicted well.
//
// The entries are 16-bit and wrap as they are added to; a sum that wraps
// once at the end equals one that wraps at every step, so the order in
// which shares arrive does not matter.
#include <cstdlib>

#include "modules/classic/engine/encoder_row.h"

namespace ham4q {
namespace {

constexpr int kModifyThreshold = 16;

inline int Clamp255(int level) {
    level = level > 255 ? 255 : level;
    return level < 0 ? 0 : level;
}

inline int Key(int red, int green, int blue) { return (red & 0xF0) * 16 + (green & 0xF0) + (blue >> 4); }

// What the loop reads and writes.  The pointers are restrict so that the
// code stores, bytes that could alias anything, do not make the compiler
// load them again for every pixel.
struct Rows {
    const std::uint8_t* __restrict rgb;
    std::int16_t* __restrict errRed;
    std::int16_t* __restrict errGreen;
    std::int16_t* __restrict errBlue;
    std::uint8_t* __restrict codes;
    const std::uint32_t* __restrict nearest;
};

// The row's state between pixels.  The share to the right (7e) and the
// first share below right (1e) both come from the previous pixel's error,
// which is kept instead of them.
struct Locals {
    int heldRed, heldGreen, heldBlue;
    int prevCode;
    int errorRed, errorGreen, errorBlue;  // the previous pixel's error
    int belowRed, belowGreen, belowBlue;  // entry x - 1 so far
};

// The base colour of a nearest-table word, from the word itself or from
// the palette, held with its code.
template <bool kPackedColours>
inline void TakeBase(const ColourEngine& engine, std::uint32_t word, Locals& s) {
    s.prevCode = static_cast<int>(word >> 16 & 15);
    if constexpr (kPackedColours) {
        s.heldRed = static_cast<int>(word >> 16 & 0xF0);
        s.heldGreen = static_cast<int>(word >> 20 & 0xF0);
        s.heldBlue = static_cast<int>(word >> 24 & 0xF0);
    } else {
        s.heldRed = static_cast<std::int16_t>(engine.paletteRed[s.prevCode]);
        s.heldGreen = static_cast<std::int16_t>(engine.paletteGreen[s.prevCode]);
        s.heldBlue = static_cast<std::int16_t>(engine.paletteBlue[s.prevCode]);
    }
}

// One pixel; kFirst for column 0, which always takes a base colour.
template <bool kPackedColours, bool kFirst>
inline void EncodeOne(const ColourEngine& engine, const Rows& rows, std::int32_t x, Locals& s) {
    const std::uint8_t* source = rows.rgb + 3 * x;
    const int red = Clamp255(source[0] + (static_cast<std::int16_t>(rows.errRed[x] + 7 * s.errorRed) >> 4));
    const int green = Clamp255(source[1] + (static_cast<std::int16_t>(rows.errGreen[x] + 7 * s.errorGreen) >> 4));
    const int blue = Clamp255(source[2] + (static_cast<std::int16_t>(rows.errBlue[x] + 7 * s.errorBlue) >> 4));
    if constexpr (kFirst) {
        TakeBase<kPackedColours>(engine, rows.nearest[Key(red, green, blue)], s);
    } else {
        const int dRed = std::abs(red - s.heldRed);
        const int dGreen = std::abs(green - s.heldGreen);
        const int dBlue = std::abs(blue - s.heldBlue);
        int cost;
        // The component whose difference is strictly the largest is
        // modified, which leaves its low nibble as its part of the cost.
        if (dGreen < dRed && dBlue < dRed) {
            s.heldRed = red & 0xF0;
            s.prevCode = kHam6ModifyRed + (red >> 4);
            cost = (red & 15) + dGreen + dBlue;
        } else if (dGreen > dRed && dBlue < dGreen) {
            s.heldGreen = green & 0xF0;
            s.prevCode = kHam6ModifyGreen + (green >> 4);
            cost = dRed + (green & 15) + dBlue;
        } else if (dBlue > dGreen && dBlue > dRed) {
            s.heldBlue = blue & 0xF0;
            s.prevCode = kHam6ModifyBlue + (blue >> 4);
            cost = dRed + dGreen + (blue & 15);
        } else {
            cost = dRed + dGreen + dBlue;
        }
        // A base colour when it comes closer.
        if (cost > kModifyThreshold) {
            const std::uint32_t word = rows.nearest[Key(red, green, blue)];
            if (static_cast<int>(word & 0xFFFF) < cost) TakeBase<kPackedColours>(engine, word, s);
        }
    }
    rows.codes[x] = static_cast<std::uint8_t>(s.prevCode);

    // Right 7, below left 3, below 5, below right 1; the entry below left
    // is complete with this pixel's share.
    const int eRed = red - s.heldRed;
    const int eGreen = green - s.heldGreen;
    const int eBlue = blue - s.heldBlue;
    if constexpr (!kFirst) {
        rows.errRed[x - 1] = static_cast<std::int16_t>(s.belowRed + 3 * eRed);
        rows.errGreen[x - 1] = static_cast<std::int16_t>(s.belowGreen + 3 * eGreen);
        rows.errBlue[x - 1] = static_cast<std::int16_t>(s.belowBlue + 3 * eBlue);
    }
    s.belowRed = s.errorRed + 5 * eRed;
    s.belowGreen = s.errorGreen + 5 * eGreen;
    s.belowBlue = s.errorBlue + 5 * eBlue;
    s.errorRed = eRed;
    s.errorGreen = eGreen;
    s.errorBlue = eBlue;
}

template <bool kPackedColours>
void EncodePixels(const ColourEngine& engine, EncodingRow& row, std::int32_t end) {
    const Rows rows{row.rgb, row.errRed, row.errGreen, row.errBlue, row.codes, engine.nearestPacked};
    // The shares to the right and below right are 7 and 1 times the
    // previous pixel's error: the row keeps both, so either gives it.
    Locals s{row.heldRed,         row.heldGreen,      row.heldBlue, row.prevCode,   row.belowRightRed,
             row.belowRightGreen, row.belowRightBlue, row.belowRed, row.belowGreen, row.belowBlue};
    std::int32_t x = row.next;
    if (x == 0 && end > 0) EncodeOne<kPackedColours, true>(engine, rows, x++, s);
    for (; x < end; ++x) EncodeOne<kPackedColours, false>(engine, rows, x, s);
    row.next = x;
    // The last pixel's shares to the right and below right fall off the row.
    if (x == row.width && x > 0) {
        rows.errRed[x - 1] = static_cast<std::int16_t>(s.belowRed);
        rows.errGreen[x - 1] = static_cast<std::int16_t>(s.belowGreen);
        rows.errBlue[x - 1] = static_cast<std::int16_t>(s.belowBlue);
    }
    row.heldRed = s.heldRed;
    row.heldGreen = s.heldGreen;
    row.heldBlue = s.heldBlue;
    row.prevCode = static_cast<std::uint8_t>(s.prevCode);
    row.rightRed = 7 * s.errorRed;
    row.rightGreen = 7 * s.errorGreen;
    row.rightBlue = 7 * s.errorBlue;
    row.belowRed = s.belowRed;
    row.belowGreen = s.belowGreen;
    row.belowBlue = s.belowBlue;
    row.belowRightRed = s.errorRed;
    row.belowRightGreen = s.errorGreen;
    row.belowRightBlue = s.errorBlue;
}

}  // namespace

void EncodeSpan(const ColourEngine& engine, EncodingRow& row, std::int32_t end) {
    if (end > row.width) end = row.width;
    if (end <= row.next) return;
    if (engine.nearestPackedColours)
        EncodePixels<true>(engine, row, end);
    else
        EncodePixels<false>(engine, row, end);
}

}  // namespace ham4q
