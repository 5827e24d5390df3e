// The two-pass row driver: one Continue call per delivered row, first the
// census pass (pass 0), then the encoding pass (pass 1), each over the
// rows top to bottom.
#include <cstdint>
#include <cstring>

#include "ham/colour_engine.h"
#include "ilbm/ilbm_writer.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"
#include "win16/far.h"

namespace ham4q {
namespace {

constexpr std::uint8_t bitMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

void StopRows() { state.exportPhase = phaseNoRows; }

std::int32_t BytesPerPixel() { return Block().colorMode == 3 ? 3 : 1; }

// The delivered row, exactly width pixels long: the far address is
// bounds-checked, and nothing past the image's last column is read,
// whatever the request fields of the block say now.
const std::uint8_t* DeliveredRow() {
    if (state.width == 0) return nullptr;
    return win16::FarTo<std::uint8_t>(Block().rowData,
                                      static_cast<DWORD>(state.width * BytesPerPixel()));
}

// One source pixel at the cursor, as red, green and blue levels.
void ReadPixel(const std::uint8_t*& cursor, std::int16_t& red, std::int16_t& green,
               std::int16_t& blue) {
    const ExportParamBlock& block = Block();
    switch (block.colorMode) {
        case 1:
            red = green = blue = *cursor++;
            break;
        case 2: {
            const std::uint8_t index = *cursor++;
            red = block.redTable[index];
            green = block.greenTable[index];
            blue = block.blueTable[index];
            break;
        }
        default:
            red = cursor[0];
            green = cursor[1];
            blue = cursor[2];
            cursor += 3;
            break;
    }
}

void CensusRow() {
    const std::uint8_t* cursor = DeliveredRow();
    for (std::int32_t x = 0; x < state.width; ++x) {
        state.column = static_cast<std::int16_t>(x);
        ReadPixel(cursor, state.curRed, state.curGreen, state.curBlue);
        CensusPixel();
    }
}

// Between the passes: the palette, the nearest-colour table and the file
// header, then row 0 again.
void SwitchToEncodingPass() {
    BuildBasePalette();
    BuildNearestTable();
    WriteIlbmHeader();
    if (state.result != 0) {
        ShowErrorMessage(idsDiskError);  // result stays resultReported
        StopRows();
        return;
    }
    state.pass = 1;
    RequestRow(0);
}

// The error collected for this row moves to the first half; the second
// half starts collecting for the next row.
void ShiftErrorRows() {
    const std::uint32_t halfBytes = 2 * static_cast<std::uint32_t>(state.width);
    for (std::int16_t* row : {state.errRed, state.errGreen, state.errBlue}) {
        MoveBytes(row + state.width, row, halfBytes);
        std::memset(row + state.width, 0, halfBytes);
    }
}

// The entries hold 16 times the error; the shift is a floor division, so
// -1 stays -1.  The sum is clamped to a level.
std::int16_t WithError(std::int16_t source, std::int16_t entry) {
    int level = source + (entry >> 4);
    if (level > 255) level = 255;
    if (level < 0) level = 0;
    return static_cast<std::int16_t>(level);
}

// The HAM code byte: bits 5-4 control (00 base colour, 01 modify blue,
// 10 modify red, 11 modify green), bits 3-0 the colour number or the new
// level.  Bit k of the code goes to bitplane k; the planar row holds the
// six plane rows one after the other, plane 0 first, planeStride bytes
// apart.  In a plane row, pixel x is bit 7 - (x mod 8) of byte x div 8, so
// the leftmost pixel is the most significant bit; bits past the last pixel
// stay 0.
void PackCode(std::int32_t x) {
    std::uint8_t* byte = state.planarRow + x / 8;
    const std::uint8_t pixelBit = bitMask[7 - (x % 8)];
    for (int plane = 0; plane < 6; ++plane) {
        if (state.code & bitMask[plane]) *byte |= pixelBit;
        byte += state.planeStride;
    }
}

void EncodeRow() {
    // Every row starts from black and code 0.
    state.heldRed = state.heldGreen = state.heldBlue = 0;
    state.prevCode = 0;
    std::memset(state.planarRow, 0, static_cast<std::size_t>(state.rowBytes));
    ShiftErrorRows();
    const std::uint8_t* cursor = DeliveredRow();
    for (std::int32_t x = 0; x < state.width; ++x) {
        state.column = static_cast<std::int16_t>(x);
        ReadPixel(cursor, state.srcRed, state.srcGreen, state.srcBlue);
        state.curRed = WithError(state.srcRed, state.errRed[x]);
        state.curGreen = WithError(state.srcGreen, state.errGreen[x]);
        state.curBlue = WithError(state.srcBlue, state.errBlue[x]);
        EncodePixel();
        PackCode(x);
    }
    WriteBytes(state.fileHandle, state.planarRow, static_cast<std::uint16_t>(state.rowBytes));
}

}  // namespace

// A call outside the export's rows (before any Start, after a failed or
// cancelled Start, after the empty request, after a non-zero result or
// after Finish) reads and writes nothing and ends with resultReported:
// there is nothing to do, and nothing new to tell the user.
void ContinueExport() {
    if (state.exportPhase != phaseRows) {
        state.result = resultReported;
        return;
    }
    ExportParamBlock& block = Block();
    if (win16::ResolveProc<AbortTestProc>(block.abortTest)() != 0) {
        state.result = resultReported;
        StopRows();
        return;
    }
    const std::int32_t row = state.requestedRow;
    const std::int32_t done = (state.pass == 0 ? 0 : state.height) + row + 1;
    win16::ResolveProc<ProgressReportProc>(block.progressReport)(done, 2 * state.height);

    const auto next = static_cast<std::int16_t>(row + 1);
    if (state.pass == 0) {
        CensusRow();
        if (next >= state.height)
            SwitchToEncodingPass();
        else
            RequestRow(next);
        return;
    }
    EncodeRow();
    if (state.result != 0) {
        ShowErrorMessage(idsDiskError);  // result stays resultReported
        StopRows();
        return;
    }
    RequestRow(next);  // after the last row: the empty request
    if (next >= state.height) {
        state.fileComplete = true;
        StopRows();
    }
}

}  // namespace ham4q
