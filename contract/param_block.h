// The host's parameter block and the About record, as byte-exact views,
// with the host functions they carry and the colour modes.  Only the
// fields below are the module's; every other byte is the host's.  Far
// function and pointer fields hold FARPTR values from the selector table.
// Multi-byte values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

// colorMode: the layout of a delivered row.
inline constexpr std::int16_t colorGrayscale = 1;  // one byte per pixel, a grey level
inline constexpr std::int16_t colorIndexed = 2;    // one byte per pixel, an index into the tables
inline constexpr std::int16_t colorRgb = 3;        // three bytes per pixel: red, green, blue

#pragma pack(push, 1)
struct ExportParamBlock {
    std::uint8_t host0[4];
    FARPTR abortTest;           // 4:  uint8_t abortTest()
    FARPTR progressReport;      // 8:  void progressReport(int32_t done, int32_t total)
    std::int32_t moduleMemory;  // 12
    std::int16_t colorMode;     // 16: colorGrayscale, colorIndexed or colorRgb
    std::int16_t rowCount;      // 18
    std::int16_t columnCount;   // 20
    std::uint8_t host22[12];
    std::uint8_t redTable[256];    // 34
    std::uint8_t greenTable[256];  // 290
    std::uint8_t blueTable[256];   // 546
    std::int16_t requestTop;       // 802
    std::int16_t requestLeft;      // 804
    std::int16_t requestBottom;    // 806
    std::int16_t requestRight;     // 808
    std::int16_t firstPlane;       // 810
    std::int16_t lastPlane;        // 812
    FARPTR rowData;                // 814
    std::uint8_t host818[5];
    char documentName[256];  // 823: NUL-terminated, at most 255 characters
    std::uint8_t host1079[1];
    std::uint8_t modifiedFlag;  // 1080
    std::uint8_t host1081[8];
    std::uint32_t hostSignature;  // 1089: '4QIM', '4' in the most significant byte
    FARPTR hostCallback;          // 1093: void hostCallback(int16_t selector, FARPTR pair)
    std::uint8_t host1097[46];
    FARPTR ownerInfo;  // 1143: host record whose first word is the main window
};

struct AboutRecord {
    FARPTR ownerInfo;  // 0
};
#pragma pack(pop)

static_assert(offsetof(ExportParamBlock, abortTest) == 4);
static_assert(offsetof(ExportParamBlock, progressReport) == 8);
static_assert(offsetof(ExportParamBlock, moduleMemory) == 12);
static_assert(offsetof(ExportParamBlock, colorMode) == 16);
static_assert(offsetof(ExportParamBlock, rowCount) == 18);
static_assert(offsetof(ExportParamBlock, columnCount) == 20);
static_assert(offsetof(ExportParamBlock, redTable) == 34);
static_assert(offsetof(ExportParamBlock, greenTable) == 290);
static_assert(offsetof(ExportParamBlock, blueTable) == 546);
static_assert(offsetof(ExportParamBlock, requestTop) == 802);
static_assert(offsetof(ExportParamBlock, rowData) == 814);
static_assert(offsetof(ExportParamBlock, documentName) == 823);
static_assert(offsetof(ExportParamBlock, modifiedFlag) == 1080);
static_assert(offsetof(ExportParamBlock, hostSignature) == 1089);
static_assert(offsetof(ExportParamBlock, hostCallback) == 1093);
static_assert(offsetof(ExportParamBlock, ownerInfo) == 1143);
static_assert(sizeof(ExportParamBlock) == 1147);

// The host functions, as the module calls them.
using AbortTestProc = std::uint8_t();
using ProgressReportProc = void(std::int32_t done, std::int32_t total);
using HostCallbackProc = void(std::int16_t selector, FARPTR pair);

// The module's one entry: ENTRYPOINT1(selector, params, unused, result).
using EntryPointProc = std::int16_t(std::int16_t selector, void* params, void* reserved, std::int16_t* result);

// The host signature, '4QIM' with its first character in the most
// significant byte.
inline constexpr std::uint32_t kHostSignature = 0x3451494D;

}  // namespace ham4q
