// The two-pass row driver: one Continue call per delivered row, first the
// census pass (pass 0), then the encoding pass (pass 1), each over the
// rows top to bottom.
#include <cstdint>
#include <cstring>

#include "ilbm/ilbm_writer.h"
#include "plugin/export_checks.h"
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

// The delivered row, exactly width pixels long: the far address is
// bounds-checked, and nothing past the image's last column is read,
// whatever the request fields of the block say now.
const std::uint8_t* DeliveredRow() {
    if (state.width == 0) return nullptr;
    return win16::FarTo<std::uint8_t>(Block().rowData,
                                      static_cast<DWORD>(state.width * BytesPerPixel(state.colorMode)));
}

// One source pixel at the cursor, by the mode accepted at Start.
Pixel ReadPixel(const std::uint8_t*& cursor) { return ReadSourcePixel(Block(), state.colorMode, cursor); }

void CensusRow() {
    const std::uint8_t* cursor = DeliveredRow();
    const EngineSteps& steps = *state.engineSteps;
    for (std::int32_t x = 0; x < state.width; ++x)
        steps.censusPixel(state.engine, ReadPixel(cursor), static_cast<std::int16_t>(x));
}

// What the header describes: the picture and the engine's palette.
IlbmHeader HeaderDescription() {
    const ColourEngine& engine = state.engine;
    IlbmHeader header;
    header.width = state.width;
    header.height = state.height;
    header.rowBytes = state.rowBytes;
    header.interlaced = state.interlace == 1;
    header.paletteRed = engine.paletteRed;
    header.paletteGreen = engine.paletteGreen;
    header.paletteBlue = engine.paletteBlue;
    return header;
}

// Between the passes: the palette, the nearest-colour table and the file
// header, then row 0 again.
void SwitchToEncodingPass() {
    state.engineSteps->buildBasePalette(state.engine);
    state.engineSteps->buildNearestTable(state.engine);
    if (!WriteIlbmHeader(state.output, state.outputPath, state.tempPath, HeaderDescription())) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(), idsDiskError);
        // No row is wanted any more: the request is the empty one.
        RequestRow(static_cast<std::int16_t>(state.height));
        StopRows();
        return;
    }
    state.pass = 1;
    RequestRow(0);
}

// The error collected for this row moves to the first half; the second
// half starts collecting for the next row.
void ShiftErrorRows() {
    const ColourEngine& engine = state.engine;
    const std::uint32_t halfBytes = 2 * static_cast<std::uint32_t>(state.width);
    for (std::int16_t* row : {engine.errRed, engine.errGreen, engine.errBlue}) {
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
void PackCode(std::uint8_t code, std::int32_t x) {
    std::uint8_t* byte = state.planarRow + x / 8;
    const std::uint8_t pixelBit = bitMask[7 - (x % 8)];
    for (int plane = 0; plane < 6; ++plane) {
        if (code & bitMask[plane]) *byte |= pixelBit;
        byte += state.planeStride;
    }
}

// Encodes and writes one row; false on a short write.
bool EncodeRow() {
    ColourEngine& engine = state.engine;
    const EngineSteps& steps = *state.engineSteps;
    steps.startEncodingRow(engine);
    std::memset(state.planarRow, 0, static_cast<std::size_t>(state.rowBytes));
    ShiftErrorRows();
    const std::uint8_t* cursor = DeliveredRow();
    for (std::int32_t x = 0; x < state.width; ++x) {
        const Pixel source = ReadPixel(cursor);
        const Pixel pixel{WithError(source.red, engine.errRed[x]), WithError(source.green, engine.errGreen[x]),
                          WithError(source.blue, engine.errBlue[x])};
        PackCode(steps.encodePixel(engine, pixel, static_cast<std::int16_t>(x)), x);
    }
    state.output.shortWrite = false;
    WriteBytes(state.output, state.planarRow, static_cast<std::uint16_t>(state.rowBytes));
    return !state.output.shortWrite;
}

// Calls a host function from inside Continue.  The host may call the module
// back meanwhile; false when such a call started or ended an export, and
// this Continue must then leave everything alone.
template <class Call>
bool CallHost(Call call) {
    void* const params = state.params;
    const std::uint32_t serial = state.exportSerial;
    state.inContinue = true;
    call();
    state.inContinue = false;
    state.params = params;
    state.result = resultOk;
    return state.exportSerial == serial && state.exportPhase == phaseRows;
}

}  // namespace

// A call outside the export's rows (before any Start, after a failed or
// cancelled Start, after the empty request, after a non-zero result or
// after Finish) reads and writes nothing and ends with resultReported:
// there is nothing to do, and nothing new to tell the user.  So does a
// Continue that a host function calls from inside another Continue.
void ContinueExport() {
    if (state.exportPhase != phaseRows || state.inContinue) {
        state.result = resultReported;
        return;
    }
    ExportParamBlock& block = Block();
    std::uint8_t abort = 0;
    if (!CallHost([&] { abort = win16::ResolveProc<AbortTestProc>(block.abortTest)(); })) {
        state.result = resultReported;
        return;
    }
    if (abort != 0) {
        state.result = resultReported;
        StopRows();
        return;
    }
    const std::int32_t row = state.requestedRow;
    const std::int32_t done = (state.pass == 0 ? 0 : state.height) + row + 1;
    if (!CallHost([&] { win16::ResolveProc<ProgressReportProc>(block.progressReport)(done, 2 * state.height); })) {
        state.result = resultReported;
        return;
    }

    const auto next = static_cast<std::int16_t>(row + 1);
    if (state.pass == 0) {
        CensusRow();
        if (next >= state.height)
            SwitchToEncodingPass();
        else
            RequestRow(next);
        return;
    }
    if (!EncodeRow()) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(), idsDiskError);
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
