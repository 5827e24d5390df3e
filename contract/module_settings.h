// What host and modules agree on beyond the parameter block: the largest
// picture, the profile entry of the thread count, and the quality
// module's controls in its save dialog, which a host may set.  Both
// modules, the command and the GIMP plug-in include this file, so none
// of them keeps a copy.
#pragma once

namespace ham4q {

// The block keeps sizes in 16-bit signed fields: no picture is wider or
// taller than this.
inline constexpr int kLargestPictureSide = 32767;

// The thread count each module reads from its profile entry and the host
// writes there: [HAM4Q] Threads, 0 (or no entry) for the module's own
// choice, a number above kMostThreads taken as kMostThreads.
inline constexpr const char* kThreadsSection = "HAM4Q";
inline constexpr const char* kThreadsKey = "Threads";
inline constexpr int kMostThreads = 32;

// The quality module's own controls in its save dialog, beside Interlace:
// two check boxes and five drop-down lists.
inline constexpr int idcHam8 = 1201;      // HAM8 when ticked, else HAM6
inline constexpr int idcCompress = 1202;  // ByteRun1 when ticked
inline constexpr int idcQuality = 1203;   // Fast, Good, Best
inline constexpr int idcDither =
    1204;  // None, Floyd-Steinberg, Ordered, Sierra Lite, Atkinson, Jarvis-Judice-Ninke, Seen
inline constexpr int idcDisplay = 1205;     // the chip set HAM6 is made for: OCS/ECS, AGA (HAM8 is always AGA)
inline constexpr int idcScreen = 1206;      // the picture's own size, then the screen modes
inline constexpr int idcPalette = 1207;     // one palette, a palette per row, per-row changes of 1 to 16 registers
inline constexpr int kMostRowChanges = 16;  // the most registers the palette list lets change per row
inline constexpr int idcStrength = 1208;    // how much of the error the diffusing dithers spread

}  // namespace ham4q
