/*
 * Turns HAM codes into 8-bit RGB under either chip set's colour rules. The CMAP goes through
 * Registers once, and the resulting bytes are what DecodeRow and ApplyCode take as `registers`;
 * raw CMAP bytes there would skip the OCS reduction to 4 bits. DecodeRow then threads one held
 * colour through ApplyCode from left to right, so each pixel depends on those before it in the
 * row.
 */
#include "format/display/ham_display.h"

#include <algorithm>

namespace ham4q::display {

namespace {

constexpr int kOcsLevelScale = 17;  // 255 / 15: level l of 4 bits is l/15 of full scale

}  // namespace

ChipSet DefaultChipSet(int planes) { return planes == kHam8Planes ? ChipSet::Aga : ChipSet::Ocs; }

bool Shows(ChipSet chips, int planes) { return chips == ChipSet::Aga || planes == kHam6Planes; }

std::string_view ChipSetName(ChipSet chips) { return chips == ChipSet::Ocs ? "OCS" : "AGA"; }

std::uint8_t RegisterValue(const HamDisplay& display, std::uint8_t cmapByte) {
    if (display.chips == ChipSet::Aga) return cmapByte;
    // 0x8F gives level 8, shown as 17 * 8 = 136.
    return static_cast<std::uint8_t>(kOcsLevelScale * (cmapByte >> 4));
}

std::uint8_t Modified(const HamDisplay& display, std::uint8_t held, int level) {
    // A HAM6 modify puts its nibble in both halves of the gun, on AGA too.
    if (display.chips == ChipSet::Ocs || display.planes == kHam6Planes)
        return static_cast<std::uint8_t>(kOcsLevelScale * level);
    // With 6 data bits, 2 bits are kept: level 33 over a held 7 gives 132 | 3 = 135.
    const int keptBits = 8 - display.DataBits();
    const int keptMask = (1 << keptBits) - 1;
    return static_cast<std::uint8_t>((level << keptBits) | (held & keptMask));
}

std::vector<std::uint8_t> Registers(const HamDisplay& display, std::span<const std::uint8_t> colourMap) {
    std::vector<std::uint8_t> registers(colourMap.size());
    std::transform(colourMap.begin(), colourMap.end(), registers.begin(),
                   [&](std::uint8_t byte) { return RegisterValue(display, byte); });
    return registers;
}

Rgb8 ApplyCode(const HamDisplay& display, Rgb8 held, std::uint8_t code, std::span<const std::uint8_t> registers) {
    const int data = DataOf(code, display.DataBits());
    switch (ControlOf(code, display.DataBits())) {
        // Data is a colour number here, three bytes each: colour 5 is read from bytes 15 to 17,
        // with no range check.
        case HamControl::Base: std::copy_n(registers.begin() + 3 * data, 3, held.begin()); break;
        case HamControl::Blue: held[2] = Modified(display, held[2], data); break;
        case HamControl::Red: held[0] = Modified(display, held[0], data); break;
        case HamControl::Green: held[1] = Modified(display, held[1], data); break;
    }
    return held;
}

void DecodeRow(const HamDisplay& display, std::span<const std::uint8_t> codes, std::span<const std::uint8_t> registers,
               std::span<std::uint8_t> out) {
    // Reads colour 0 even when the row has no codes, so `registers` needs at least three bytes.
    Rgb8 held{registers[0], registers[1], registers[2]};
    auto to = out.begin();
    for (const std::uint8_t code : codes) {
        held = ApplyCode(display, held, code, registers);
        to = std::copy(held.begin(), held.end(), to);
    }
}

}  // namespace ham4q::display
