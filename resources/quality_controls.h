// The quality module's own controls in its save dialog, and the strings
// of their entries.
#pragma once

namespace ham4q {

// Beside Interlace: two check boxes and three drop-down lists.
inline constexpr int idcHam8 = 1201;      // HAM8 when ticked, else HAM6
inline constexpr int idcCompress = 1202;  // ByteRun1 when ticked
inline constexpr int idcQuality = 1203;   // Fast, Good, Best
inline constexpr int idcDither = 1204;    // None, Floyd-Steinberg, Ordered
inline constexpr int idcDisplay = 1205;   // the chip set HAM6 is made for: OCS/ECS, AGA (HAM8 is always AGA)
inline constexpr int idcScreen = 1206;    // the picture's own size, then the screen modes

// The lists' entries, in list order: the first quality string, then the
// next ones; the same for dithering.
inline constexpr unsigned idsFirstQuality = 21101;
inline constexpr int kQualityCount = 3;
inline constexpr unsigned idsFirstDither = 21111;
inline constexpr int kDitherCount = 3;
inline constexpr unsigned idsFirstDisplay = 21121;
inline constexpr int kDisplayCount = 2;
inline constexpr unsigned idsFirstScreen = 21131;  // then one for each of kScreenModes

}  // namespace ham4q
