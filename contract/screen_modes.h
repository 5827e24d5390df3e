// The Amiga screens a picture can be made for: their size, the shape of
// their pixels (the ILBM header's xAspect:yAspect) and the display mode id
// that the CAMG chunk carries.  The command scales pictures to them; the
// quality module writes their header values when its Screen list names
// one (entry 0 is "the picture's own size", entry i the mode kScreenModes[i-1]).
//
// Where the values come from:
// - Mode ids: the graphics library's mode id header (graphics/modeid.h,
//   V39, of the 3.9 developer kit): HAM_KEY 0x800, LORESLACE_KEY 0x4,
//   HIRES_KEY 0x8000, SUPER_KEY 0x8020 (HIRES with the SUPERHIRES bit
//   0x20), NTSC_MONITOR_ID 0x11000, PAL_MONITOR_ID 0x21000; checked against
//   the ILBM document's notes on CAMG (HIRES 0x8000, LACE 0x4, HAM 0x800)
//   and the same keys in the assembler equates of that header.
// - Pixel aspects: Amiga Mail's "Finding the Aspect Ratio": NTSC lores
//   44:52, PAL lores 44:44, the x aspect halved for hires (and again for
//   super-hires), the y aspect halved for interlace; the same figures as
//   the display database's Resolution ticks.
// - Sizes: the nominal screens of the Libraries manual (320 wide, 200
//   lines NTSC, 256 PAL, doubled by interlace, 640 hires, 1280
//   super-hires); overscan is 352 wide as the classic module's standard
//   overscan sizes, NTSC 240/480 lines as they are, PAL 282/564, the even
//   line counts within the Hardware manual's 283/567 displayable PAL lines.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "format/ilbm/ilbm_format.h"

namespace ham4q {

// The HAM and interlace bits are the file format's CAMG bits.
inline constexpr std::uint32_t kModeHam = kCamgHam;
inline constexpr std::uint32_t kModeLace = kCamgLace;
inline constexpr std::uint32_t kModeHires = 0x8000;
inline constexpr std::uint32_t kModeSuperhires = 0x20;
inline constexpr std::uint32_t kModeSuper = kModeHires | kModeSuperhires;
inline constexpr std::uint32_t kNtscMonitor = 0x11000;
inline constexpr std::uint32_t kPalMonitor = 0x21000;

struct ScreenMode {
    std::string_view name;
    std::int16_t width, height;
    std::uint8_t xAspect, yAspect;  // pixel width : height
    std::uint32_t modeId;           // with HAM
    bool agaOnly;                   // hires and super-hires HAM: HAM8 on AGA

    bool Interlaced() const { return (modeId & kModeLace) != 0; }
    double PixelAspect() const { return double(xAspect) / yAspect; }
};

inline constexpr std::array<ScreenMode, 16> kScreenModes{{
    {"pal", 320, 256, 44, 44, kPalMonitor | kModeHam, false},
    {"pal-lace", 320, 512, 44, 22, kPalMonitor | kModeHam | kModeLace, false},
    {"ntsc", 320, 200, 44, 52, kNtscMonitor | kModeHam, false},
    {"ntsc-lace", 320, 400, 44, 26, kNtscMonitor | kModeHam | kModeLace, false},
    {"pal-overscan", 352, 282, 44, 44, kPalMonitor | kModeHam, false},
    {"pal-lace-overscan", 352, 564, 44, 22, kPalMonitor | kModeHam | kModeLace, false},
    {"ntsc-overscan", 352, 240, 44, 52, kNtscMonitor | kModeHam, false},
    {"ntsc-lace-overscan", 352, 480, 44, 26, kNtscMonitor | kModeHam | kModeLace, false},
    {"pal-hires", 640, 256, 22, 44, kPalMonitor | kModeHam | kModeHires, true},
    {"pal-hires-lace", 640, 512, 22, 22, kPalMonitor | kModeHam | kModeHires | kModeLace, true},
    {"ntsc-hires", 640, 200, 22, 52, kNtscMonitor | kModeHam | kModeHires, true},
    {"ntsc-hires-lace", 640, 400, 22, 26, kNtscMonitor | kModeHam | kModeHires | kModeLace, true},
    {"pal-superhires", 1280, 256, 11, 44, kPalMonitor | kModeHam | kModeSuper, true},
    {"pal-superhires-lace", 1280, 512, 11, 22, kPalMonitor | kModeHam | kModeSuper | kModeLace, true},
    {"ntsc-superhires", 1280, 200, 11, 52, kNtscMonitor | kModeHam | kModeSuper, true},
    {"ntsc-superhires-lace", 1280, 400, 11, 26, kNtscMonitor | kModeHam | kModeSuper | kModeLace, true},
}};

inline const ScreenMode* FindScreenMode(std::string_view name) {
    for (const auto& mode : kScreenModes)
        if (mode.name == name) return &mode;
    return nullptr;
}

// The mode a file's CAMG names (its monitor, resolution and interlace
// bits), or none for another id.
inline const ScreenMode* ScreenModeOfId(std::uint32_t modeId, int width) {
    constexpr std::uint32_t kBits = 0xFFFF1000 | kModeHam | kModeLace | kModeSuper;
    const ScreenMode* found = nullptr;
    for (const auto& mode : kScreenModes)
        if ((mode.modeId & kBits) == (modeId & kBits) && (!found || (width > 320) == (mode.width > 320))) found = &mode;
    return found;
}

// The Screen list's entry of a mode.
inline int ScreenListEntry(const ScreenMode& mode) { return 1 + static_cast<int>(&mode - kScreenModes.data()); }

}  // namespace ham4q
