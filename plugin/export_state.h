// The module's one global state record.  It lives from load to unload and
// nothing resets it between exports: a field keeps its value until a step
// of an export sets it again.
#pragma once

#include <climits>
#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

inline constexpr int kCandidateCapacity = 999;  // indices 0 to 998
inline constexpr int kCandidateSlots = 1000;    // slot 999 stays empty, count 0
inline constexpr int kBaseColours = 16;
inline constexpr int kNearestKeys = 4096;

struct ExportState {
    // Host link and result.
    HINSTANCE instance = 0;
    void* params = nullptr;  // ExportParamBlock, or AboutRecord for About
    std::int16_t result = 0;

    // Export settings.
    char* outputPath = nullptr;  // the save dialog's own buffer
    std::uint16_t interlace = 0;
    HFILE fileHandle = 0;  // 0 whenever no output file is open

    // Image geometry and pass control.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planeRowBytes = 0;
    std::int32_t planeStride = 0;
    std::int32_t rowBytes = 0;
    std::uint16_t pass = 0;
    std::int16_t column = 0;

    // Pixel values.
    std::int16_t srcRed = 0, srcGreen = 0, srcBlue = 0;
    std::int16_t curRed = 0, curGreen = 0, curBlue = 0;

    // Row buffers (blocks from AllocBlock).
    std::uint8_t* planarRow = nullptr;
    std::int16_t* errRed = nullptr;
    std::int16_t* errGreen = nullptr;
    std::int16_t* errBlue = nullptr;

    // Colour engine.
    std::uint8_t* candRed = nullptr;
    std::uint8_t* candGreen = nullptr;
    std::uint8_t* candBlue = nullptr;
    std::uint16_t* candCount = nullptr;
    std::uint32_t candTotal = 0;
    std::uint16_t topIndex[kBaseColours] = {999, 999, 999, 999, 999, 999, 999, 999,
                                            999, 999, 999, 999, 999, 999, 999, 999};
    std::uint16_t paletteRed[kBaseColours] = {0,   16,  32,  48,  64,  80,  96,  112,
                                              128, 144, 160, 176, 192, 208, 224, 240};
    std::uint16_t paletteGreen[kBaseColours] = {0,   16,  32,  48,  64,  80,  96,  112,
                                                128, 144, 160, 176, 192, 208, 224, 240};
    std::uint16_t paletteBlue[kBaseColours] = {0,   16,  32,  48,  64,  80,  96,  112,
                                               128, 144, 160, 176, 192, 208, 224, 240};
    std::uint8_t nearestIndex[kNearestKeys] = {};
    std::uint16_t nearestError[kNearestKeys] = {};
    std::uint16_t nearestDist = 0;
    std::uint32_t heldRed = 0, heldGreen = 0, heldBlue = 0;
    std::uint8_t code = 0;
    std::uint8_t prevCode = 0;

    // The output is written to a temporary file beside outputPath and
    // renamed over it only when the export is complete.
    char tempPath[PATH_MAX] = {};
    bool fileComplete = false;  // the last encoding row has been written

    // Where the export stands: Continue processes a row only while rows are
    // wanted, and only the row the module itself asked for last.
    std::uint16_t exportPhase = 0;  // phaseNoRows or phaseRows
    std::int16_t requestedRow = 0;
};

extern ExportState state;

// Export phases.
inline constexpr std::uint16_t phaseNoRows = 0;  // no export, or it has ended
inline constexpr std::uint16_t phaseRows = 1;    // between Start and the last row

// Result codes.
inline constexpr std::int16_t resultOk = 0;
inline constexpr std::int16_t resultReported = 1;
inline constexpr std::int16_t errOutOfMemory = -108;
inline constexpr std::int16_t errBadMode = -30201;
inline constexpr std::int16_t errUnknownSelector = -30200;

// Selectors of ENTRYPOINT1.
inline constexpr std::int16_t selectorAbout = 0;
inline constexpr std::int16_t selectorStart = 1;
inline constexpr std::int16_t selectorContinue = 2;
inline constexpr std::int16_t selectorFinish = 3;
inline constexpr std::int16_t selectorPrepare = 4;

}  // namespace ham4q
