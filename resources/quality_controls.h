// The quality module's own controls in its save dialog (their ids are
// the host's too), and the strings of their entries.
#pragma once

#include "abi/module_settings.h"

namespace ham4q {

// The lists' entries, in list order: the first quality string, then the
// next ones; the same for dithering.
inline constexpr unsigned idsFirstQuality = 21101;
inline constexpr int kQualityCount = 3;
inline constexpr unsigned idsFirstDither = 21111;
inline constexpr int kDitherCount = 3;
inline constexpr unsigned idsFirstDisplay = 21121;
inline constexpr int kDisplayCount = 2;
inline constexpr unsigned idsFirstScreen = 21131;  // then one for each of kScreenModes
// The palette list: one palette, a palette per row, then per-row palettes
// changing at most 1 to kMostRowChanges registers from the row above.
inline constexpr unsigned idsFirstPalette = 21201;
inline constexpr int kPaletteCount = 2 + kMostRowChanges;

}  // namespace ham4q
