// How an Amiga shows a HAM picture: the rules of the two chip sets, in one
// place for the encoders, the view decoder and the benchmark.  The code
// byte they apply to (control and data) is laid out in ilbm/ilbm_format.h.
//
// OCS (and ECS), HAM6 only: colour registers hold 4 bits a gun (12-bit
// colour). Level l is l/15 of full scale: in 8 bits 17·l (0 -> 0,
// 15 -> 255, 8 -> 136).
//   - A base colour shows the top nibble of each CMAP byte as its level;
//     the low nibble does not reach the register (0xF0 and 0xFF show 255).
//   - A modify code sets its gun to level `data`: 17·data.
//   - A writer that wants 8-bit readers to show the same colours stores
//     level l as l·0x11 (the nibble repeated).
//
// AGA, HAM6 and HAM8: guns hold 8 bits, and the CMAP is loaded with all 8
// (0xF0 shows 240, 0xFF 255).
//   - A base colour shows the CMAP bytes as they stand.
//   - A HAM6 modify code sets its gun to 17·data, as on OCS: the 4 bits
//     go to both nibbles, nothing of the colour to the left stays (see
//     docs/display.md for the evidence).
//   - A HAM8 modify code replaces the top 6 bits of its gun and keeps the
//     low 2 of the colour to the left.
//
// Row start, both chip sets: at the left edge the colour to the left is
// the background, colour register 0. Decoders differ here (netpbm's
// ilbmtoppm starts from black), so a writer that wants every decoder to
// agree begins each row with a base-colour code, or makes colour 0 black.
//
// OCS has no HAM8: an 8-plane HAM picture is always shown as AGA shows it.
//
// Per-row palettes (SHAM, CTBL, PCHG; ilbm/ilbm_format.h): the copper
// reloads colour registers between rows, so each row shows the registers
// as loaded before it starts, under the same rules, and its row start is
// its own colour 0. A 12-bit value (SHAM, CTBL, PCHG's small changes)
// loads level l of a gun: OCS shows 17·l, and AGA, written through the
// 12-bit interface, l·0x11, the same; it stands as the CMAP byte l·0x11
// (TwelveBitByte). PCHG's big changes load 8 bits a gun, as a CMAP byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/ilbm/ilbm_format.h"

namespace ham4q::display {

enum class ChipSet { Ocs, Aga };

using Rgb8 = std::array<std::uint8_t, 3>;  // red, green, blue

// One HAM screen: the chip set and the number of bitplanes (6 or 8).
struct HamDisplay {
    ChipSet chips;
    int planes;
    int DataBits() const { return HamDataBits(planes); }
    int BaseColours() const { return 1 << DataBits(); }
};

// The chip set a picture of `planes` planes is shown on by default: HAM6
// as OCS, HAM8 as AGA.
ChipSet DefaultChipSet(int planes);

// Whether the chip set has that HAM mode (OCS has no HAM8).
bool Shows(ChipSet chips, int planes);

// "OCS" or "AGA", as messages name it (the words a user types are the
// Display choice's, in the contract).
std::string_view ChipSetName(ChipSet chips);

// The CMAP byte that stands for a 12-bit register's 4-bit level.
constexpr std::uint8_t TwelveBitByte(int level) { return static_cast<std::uint8_t>(0x11 * level); }

// What a colour register loaded from a CMAP byte shows, in 8 bits.
std::uint8_t RegisterValue(const HamDisplay& display, std::uint8_t cmapByte);

// What one gun shows after a modify code of `level`, `held` being what it
// showed to the left.
std::uint8_t Modified(const HamDisplay& display, std::uint8_t held, int level);

// The CMAP bytes as the colour registers show them, three per colour.
std::vector<std::uint8_t> Registers(const HamDisplay& display, std::span<const std::uint8_t> colourMap);

// The colour after `code`, with `held` the colour to its left; `registers`
// (from Registers) must cover the code's colour number.
Rgb8 ApplyCode(const HamDisplay& display, Rgb8 held, std::uint8_t code, std::span<const std::uint8_t> registers);

// One row of codes as 8-bit RGB, three bytes per pixel into `out`, from
// the background colour (register 0).
void DecodeRow(const HamDisplay& display, std::span<const std::uint8_t> codes, std::span<const std::uint8_t> registers,
               std::span<std::uint8_t> out);

}  // namespace ham4q::display
