// The encoder a span of a row at a time.  Per pixel it does what the row
// driver and EncodePixel do together: add the diffused error, choose the
// modify code or a base colour, diffuse the new error; but the held
// colour, the previous code and the shares on their way stay in locals,
// and the shares of the row below are added up before they are stored.
//
// The entries are 16-bit and wrap as they are added to; a sum that wraps
// once at the end equals one that wraps at every step, so the order in
// which shares arrive does not matter.
#include <cstdlib>

#include "ham/row_steps.h"

namespace ham4q {
namespace {

constexpr int kModifyThreshold = 16;

inline int Clamp255(int level) {
    level = level > 255 ? 255 : level;
    return level < 0 ? 0 : level;
}

inline int Key(int red, int green, int blue) { return (red & 0xF0) * 16 + (green & 0xF0) + (blue >> 4); }

struct Locals {
    int heldRed, heldGreen, heldBlue;
    std::uint8_t prevCode;
    int rightRed, rightGreen, rightBlue;
    int belowRed, belowGreen, belowBlue;
    int belowRightRed, belowRightGreen, belowRightBlue;
};

// The base colour of a nearest-table word, from the word itself or from
// the palette.
template <bool kPackedColours>
inline void TakeBase(const ColourEngine& engine, std::uint32_t word, Locals& s) {
    if constexpr (kPackedColours) {
        s.heldRed = static_cast<int>(word >> 16 & 0xF0);
        s.heldGreen = static_cast<int>(word >> 20 & 0xF0);
        s.heldBlue = static_cast<int>(word >> 24 & 0xF0);
    } else {
        const int k = static_cast<int>(word >> 16 & 15);
        s.heldRed = static_cast<std::int16_t>(engine.paletteRed[k]);
        s.heldGreen = static_cast<std::int16_t>(engine.paletteGreen[k]);
        s.heldBlue = static_cast<std::int16_t>(engine.paletteBlue[k]);
    }
}

// One pixel; kFirst for column 0, which always takes a base colour.
template <bool kPackedColours, bool kFirst>
inline void EncodeOne(const ColourEngine& engine, EncodingRow& row, std::int32_t x, Locals& s) {
    const std::uint8_t* source = row.rgb + 3 * x;
    const int red = Clamp255(source[0] + (static_cast<std::int16_t>(row.errRed[x] + s.rightRed) >> 4));
    const int green = Clamp255(source[1] + (static_cast<std::int16_t>(row.errGreen[x] + s.rightGreen) >> 4));
    const int blue = Clamp255(source[2] + (static_cast<std::int16_t>(row.errBlue[x] + s.rightBlue) >> 4));

    std::uint8_t code;
    if constexpr (kFirst) {
        const std::uint32_t word = engine.nearestPacked[Key(red, green, blue)];
        code = static_cast<std::uint8_t>(word >> 16 & 15);
        TakeBase<kPackedColours>(engine, word, s);
    } else {
        // The choice is made without branches: on a picture with grain it
        // changes from pixel to pixel and a branch would be mispredicted
        // about once a pixel.  Every candidate is worked out and the one
        // chosen is picked with masks (all ones or zero); the nearest table
        // is read every time.
        const int dRed = std::abs(red - s.heldRed);
        const int dGreen = std::abs(green - s.heldGreen);
        const int dBlue = std::abs(blue - s.heldBlue);
        // The component whose difference is strictly the largest is
        // modified, which leaves its low nibble as its part of the cost.
        const int modifyRed = -static_cast<int>((dGreen < dRed) & (dBlue < dRed));
        const int modifyGreen = -static_cast<int>((dGreen > dRed) & (dBlue < dGreen));
        const int modifyBlue = -static_cast<int>((dBlue > dGreen) & (dBlue > dRed));
        const int saved = (modifyRed & (dRed - (red & 15))) | (modifyGreen & (dGreen - (green & 15))) |
                          (modifyBlue & (dBlue - (blue & 15)));
        const int cost = dRed + dGreen + dBlue - saved;
        const int modified = (modifyRed & (0x20 + (red >> 4))) | (modifyGreen & (0x30 + (green >> 4))) |
                             (modifyBlue & (0x10 + (blue >> 4))) |
                             (~(modifyRed | modifyGreen | modifyBlue) & s.prevCode);

        const std::uint32_t word = engine.nearestPacked[Key(red, green, blue)];
        const int takeBase = -static_cast<int>((cost > kModifyThreshold) & (static_cast<int>(word & 0xFFFF) < cost));
        Locals base = s;
        TakeBase<kPackedColours>(engine, word, base);
        const auto pick = [](int mask, int chosen, int other) { return (mask & chosen) | (~mask & other); };
        s.heldRed = pick(takeBase, base.heldRed, pick(modifyRed, red & 0xF0, s.heldRed));
        s.heldGreen = pick(takeBase, base.heldGreen, pick(modifyGreen, green & 0xF0, s.heldGreen));
        s.heldBlue = pick(takeBase, base.heldBlue, pick(modifyBlue, blue & 0xF0, s.heldBlue));
        code = static_cast<std::uint8_t>(pick(takeBase, static_cast<int>(word >> 16 & 15), modified));
    }
    s.prevCode = code;
    row.codes[x] = code;

    // Right 7, below left 3, below 5, below right 1; the entry below left
    // is complete with this pixel's share.
    const int eRed = red - s.heldRed;
    const int eGreen = green - s.heldGreen;
    const int eBlue = blue - s.heldBlue;
    if constexpr (!kFirst) {
        row.errRed[x - 1] = static_cast<std::int16_t>(s.belowRed + 3 * eRed);
        row.errGreen[x - 1] = static_cast<std::int16_t>(s.belowGreen + 3 * eGreen);
        row.errBlue[x - 1] = static_cast<std::int16_t>(s.belowBlue + 3 * eBlue);
    }
    s.belowRed = s.belowRightRed + 5 * eRed;
    s.belowGreen = s.belowRightGreen + 5 * eGreen;
    s.belowBlue = s.belowRightBlue + 5 * eBlue;
    s.belowRightRed = eRed;
    s.belowRightGreen = eGreen;
    s.belowRightBlue = eBlue;
    s.rightRed = 7 * eRed;
    s.rightGreen = 7 * eGreen;
    s.rightBlue = 7 * eBlue;
}

template <bool kPackedColours>
void EncodePixels(const ColourEngine& engine, EncodingRow& row, std::int32_t end) {
    Locals s{row.heldRed,       row.heldGreen,       row.heldBlue,       row.prevCode,
             row.rightRed,      row.rightGreen,      row.rightBlue,      row.belowRed,
             row.belowGreen,    row.belowBlue,       row.belowRightRed,  row.belowRightGreen,
             row.belowRightBlue};
    std::int32_t x = row.next;
    if (x == 0 && end > 0) EncodeOne<kPackedColours, true>(engine, row, x++, s);
    for (; x < end; ++x) EncodeOne<kPackedColours, false>(engine, row, x, s);
    row.next = x;
    // The last pixel's shares to the right and below right fall off the row.
    if (x == row.width && x > 0) {
        row.errRed[x - 1] = static_cast<std::int16_t>(s.belowRed);
        row.errGreen[x - 1] = static_cast<std::int16_t>(s.belowGreen);
        row.errBlue[x - 1] = static_cast<std::int16_t>(s.belowBlue);
    }
    row.heldRed = s.heldRed;
    row.heldGreen = s.heldGreen;
    row.heldBlue = s.heldBlue;
    row.prevCode = s.prevCode;
    row.rightRed = s.rightRed;
    row.rightGreen = s.rightGreen;
    row.rightBlue = s.rightBlue;
    row.belowRed = s.belowRed;
    row.belowGreen = s.belowGreen;
    row.belowBlue = s.belowBlue;
    row.belowRightRed = s.belowRightRed;
    row.belowRightGreen = s.belowRightGreen;
    row.belowRightBlue = s.belowRightBlue;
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
