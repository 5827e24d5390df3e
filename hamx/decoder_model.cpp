/*
 * Turns HAM codes back into RGB by folding each code into the colour before it, so a row can only
 * be decoded from left to right.
 */
#include "hamx/decoder_model.h"

#include <algorithm>

namespace ham4q::hamx {

Rgb8 ApplyCode(const HamFormat& format, Rgb8 held, std::uint8_t code, std::span<const std::uint8_t> colourMap) {
    const int data = code & format.MaxLevel();
    const int keptMask = (1 << format.levelShift) - 1;
    auto modify = [&](std::uint8_t& component) {
        // In HAM6, with shift 4 and mask 0x0F, level 10 over a held 0x35 gives 0xA5.
        component = static_cast<std::uint8_t>((component & keptMask) | (data << format.levelShift));
    };
    switch (static_cast<Control>(code >> format.levelBits)) {
    case Control::Base: std::copy_n(colourMap.begin() + 3 * data, 3, held.begin()); break;
    case Control::Blue: modify(held[2]); break;
    case Control::Red: modify(held[0]); break;
    case Control::Green: modify(held[1]); break;
    }
    return held;
}

void DecodeRow(const HamFormat& format, std::span<const std::uint8_t> codes, std::span<const std::uint8_t> colourMap,
               std::span<std::uint8_t> out) {
    Rgb8 held{0, 0, 0};
    auto to = out.begin();
    for (const std::uint8_t code : codes) {
        held = ApplyCode(format, held, code, colourMap);
        // Nothing checks the end of out, so it must hold at least 3 * codes.size() bytes.
        to = std::copy(held.begin(), held.end(), to);
    }
}

}  // namespace ham4q::hamx
