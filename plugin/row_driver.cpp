// The two-pass row driver: one Continue call per delivered row, first the
// census pass (pass 0), then the encoding pass (pass 1), each over the
// rows top to bottom.
#include <cstdint>
#include <cstring>

#include "ilbm/ilbm_writer.h"
#include "ilbm/planar_row.h"
#include "plugin/export_checks.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"
#include "win16/far.h"

namespace ham4q {
namespace {

void StopRows() { state.exportPhase = phaseNoRows; }
void StartParallelEncoding();

// The delivered row, exactly width pixels long: the far address is
// bounds-checked, and nothing past the image's last column is read,
// whatever the request fields of the block say now.
const std::uint8_t* DeliveredRow() {
    if (state.width == 0) return nullptr;
    return win16::FarTo<std::uint8_t>(Block().rowData,
                                      static_cast<DWORD>(state.width * BytesPerPixel(state.colorMode)));
}

// The delivered row as red, green, blue triples: an RGB row as it is, a
// grey or indexed one expanded into `into` (3 x width bytes).  The colour
// mode is looked at once per row.
const std::uint8_t* RgbRow(const std::uint8_t* delivered, std::uint8_t* into) {
    const std::int32_t width = state.width;
    if (state.colorMode == colorRgb) return delivered;
    if (state.colorMode == colorGrayscale) {
        for (std::int32_t x = 0; x < width; ++x) into[3 * x] = into[3 * x + 1] = into[3 * x + 2] = delivered[x];
        return into;
    }
    const ExportParamBlock& block = Block();
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t index = delivered[x];
        into[3 * x] = block.redTable[index];
        into[3 * x + 1] = block.greenTable[index];
        into[3 * x + 2] = block.blueTable[index];
    }
    return into;
}

const std::uint8_t* CurrentRgbRow() { return RgbRow(DeliveredRow(), state.rows.rgb.data()); }

Pixel PixelAt(const std::uint8_t* rgb, std::int32_t x) { return {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]}; }

// With the row steps, the engine's cached search and a picture large
// enough, the census rows are tried on worker threads.
void StartParallelCensus() {
    const EngineSteps& steps = *state.engineSteps;
    if (steps.censusRow == nullptr || steps.tryCensusRow == nullptr ||
        state.engine.candidateSearch != CandidateSearch::cached)
        return;
    if (state.threads <= 1) return;
    // Without the threads, the host's thread takes every row.
    (void)state.census.Start(state.workers, state.engine, steps, state.width, state.height, state.threads);
}

void TakeCensusRow(std::int32_t row) {
    if (row == 0) StartParallelCensus();
    ParallelCensus& census = state.census;
    if (census.Running()) {
        std::uint8_t* into = census.SourceFor(row);
        const std::uint8_t* rgb = RgbRow(DeliveredRow(), into);
        if (rgb != into) std::memcpy(into, rgb, 3 * static_cast<std::size_t>(state.width));
        census.Deliver(row);
        if (row + 1 >= state.height) census.Stop();
        return;
    }
    const std::uint8_t* rgb = CurrentRgbRow();
    const EngineSteps& steps = *state.engineSteps;
    if (steps.censusRow != nullptr) {
        steps.censusRow(state.engine, rgb, state.width);
        return;
    }
    for (std::int32_t x = 0; x < state.width; ++x)
        steps.censusPixel(state.engine, PixelAt(rgb, x), static_cast<std::int16_t>(x));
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
    StartParallelEncoding();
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

// The pixel steps one by one, over the two halves of the error rows.
void EncodeRowByPixels(const std::uint8_t* rgb, std::uint8_t* codes) {
    ColourEngine& engine = state.engine;
    const EngineSteps& steps = *state.engineSteps;
    steps.startEncodingRow(engine);
    ShiftErrorRows();
    for (std::int32_t x = 0; x < state.width; ++x) {
        const Pixel source = PixelAt(rgb, x);
        const Pixel pixel{WithError(source.red, engine.errRed[x]), WithError(source.green, engine.errGreen[x]),
                          WithError(source.blue, engine.errBlue[x])};
        codes[x] = steps.encodePixel(engine, pixel, static_cast<std::int16_t>(x));
    }
}

// The engine's row with its error rows: the second halves, in which each
// row finds the error of the row above and leaves its own.
EncodingRow RowOfEngine(const std::uint8_t* rgb, std::uint8_t* codes) {
    const ColourEngine& engine = state.engine;
    EncodingRow row;
    row.rgb = rgb;
    row.errRed = engine.errRed + state.width;
    row.errGreen = engine.errGreen + state.width;
    row.errBlue = engine.errBlue + state.width;
    row.codes = codes;
    row.width = state.width;
    return row;
}

// With a span encoder and a picture large enough, the encoding pass runs
// on worker threads.
void StartParallelEncoding() {
    const EngineSteps& steps = *state.engineSteps;
    if (steps.encodeSpan == nullptr) return;
    const int threads = state.threads;
    if (threads <= 1) return;
    const EncodingRow row = RowOfEngine(nullptr, nullptr);
    ParallelEncoder::Picture picture;
    picture.width = state.width;
    picture.height = state.height;
    picture.planeRowBytes = state.planeRowBytes;
    picture.planeStride = state.planeStride;
    picture.rowBytes = state.rowBytes;
    picture.errRed = row.errRed;
    picture.errGreen = row.errGreen;
    picture.errBlue = row.errBlue;
    // Without the threads, the host's thread encodes every row.
    (void)state.encoder.Start(state.workers, state.engine, steps.encodeSpan, picture, threads);
}

bool WritePlanarRow(const std::uint8_t* planarRow) {
    state.output.shortWrite = false;
    WriteBytes(state.output, planarRow, static_cast<std::uint16_t>(state.rowBytes));
    return !state.output.shortWrite;
}

// Hands the row to the workers and writes what they have finished; the
// last row's call waits for all of them.  False on a failed write, of
// this row or of one before it.
bool DeliverAndWriteRows(std::int32_t row) {
    ParallelEncoder& encoder = state.encoder;
    const ParallelEncoder::RowWriter write = WritePlanarRow;
    if (!encoder.MakeRoomFor(row, write)) return false;
    std::uint8_t* into = encoder.SourceFor(row);
    const std::uint8_t* rgb = RgbRow(DeliveredRow(), into);
    if (rgb != into) std::memcpy(into, rgb, 3 * static_cast<std::size_t>(state.width));
    encoder.Deliver(row);
    const bool last = row + 1 >= state.height;
    return encoder.WriteFinished(last, write);
}

// Encodes and writes one row; false on a short write.  The codes become
// the planar row: six plane rows, plane k holding bit k of each code
// (bits 5-4 the control, 3-0 the colour number or level).
bool EncodeAndWriteRow() {
    const std::uint8_t* rgb = CurrentRgbRow();
    std::uint8_t* codes = state.rows.codes.data();
    if (state.engineSteps->encodeSpan != nullptr) {
        EncodingRow row = RowOfEngine(rgb, codes);
        state.engineSteps->encodeSpan(state.engine, row, state.width);
    } else {
        EncodeRowByPixels(rgb, codes);
    }
    PackPlanes(codes, state.planeRowBytes, 6, state.planeStride, state.planarRow);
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
        state.census.Stop();
        state.encoder.Stop();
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
        TakeCensusRow(row);
        if (next >= state.height)
            SwitchToEncodingPass();
        else
            RequestRow(next);
        return;
    }
    const bool written = state.encoder.Running() ? DeliverAndWriteRows(row) : EncodeAndWriteRow();
    if (!written) {
        state.encoder.Stop();
        state.result = resultReported;
        ShowErrorMessage(BlockUi(), idsDiskError);
        StopRows();
        return;
    }
    RequestRow(next);  // after the last row: the empty request
    if (next >= state.height) {
        state.encoder.Stop();
        state.fileComplete = true;
        StopRows();
    }
}

}  // namespace ham4q
