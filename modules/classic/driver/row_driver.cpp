// The two-pass row driver: one Continue call per delivered row, first the
// census pass (FirstPass), then the encoding pass (SecondPass), each over the
// rows top to bottom.
#include "modules/classic/driver/row_driver.h"

#include <cstdint>
#include <cstring>

#include "format/ilbm/ilbm_writer.h"
#include "format/ilbm/planar_row.h"
#include "modules/common/core/export_checks.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"
#include "win16/far.h"

namespace ham4q {
namespace {

void StopRows(ExportState& state) { state.phase = ExportPhase::Idle; }
void StartParallelEncoding(ExportState& state);

// The delivered row, exactly width pixels long: the far address is
// bounds-checked, and nothing past the image's last column is read,
// whatever the request fields of the block say now.
const std::uint8_t* DeliveredRow(const ExportState& state) {
    if (state.width == 0) return nullptr;
    return win16::FarTo<std::uint8_t>(Block(state).rowData,
                                      static_cast<DWORD>(state.width * BytesPerPixel(state.colorMode)));
}

// The delivered row as red, green, blue triples: an RGB row as it is, a
// grey or indexed one expanded into `into` (3 x width bytes).  The colour
// mode is looked at once per row.
const std::uint8_t* RgbRow(const ExportState& state, const std::uint8_t* delivered, std::uint8_t* into) {
    const std::int32_t width = state.width;
    if (state.colorMode == colorRgb) return delivered;
    if (state.colorMode == colorGrayscale) {
        for (std::int32_t x = 0; x < width; ++x) into[3 * x] = into[3 * x + 1] = into[3 * x + 2] = delivered[x];
        return into;
    }
    const ExportParamBlock& block = Block(state);
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t index = delivered[x];
        into[3 * x] = block.redTable[index];
        into[3 * x + 1] = block.greenTable[index];
        into[3 * x + 2] = block.blueTable[index];
    }
    return into;
}

const std::uint8_t* CurrentRgbRow(ExportState& state) {
    return RgbRow(state, DeliveredRow(state), state.rows.rgb.data());
}

// With the engine's cached search and a picture large enough, the census
// rows are tried on worker threads.
void StartParallelCensus(ExportState& state) {
    const EngineSteps& steps = *state.engineSteps;
    if (state.engine.candidateSearch != CandidateSearch::cached) return;
    if (state.threads.count <= 1) return;
    // Without the threads, the host's thread takes every row.
    (void)state.census.Start(state.workers, state.engine, steps, state.width, state.height, state.threads.count,
                             state.threads.censusSpin);
}

void TakeCensusRow(ExportState& state, std::int32_t row) {
    if (row == 0) StartParallelCensus(state);
    ParallelCensus& census = state.census;
    if (census.Running()) {
        std::uint8_t* into = census.SourceFor(row);
        const std::uint8_t* rgb = RgbRow(state, DeliveredRow(state), into);
        if (rgb != into) std::memcpy(into, rgb, 3 * static_cast<std::size_t>(state.width));
        census.Deliver(row);
        if (row + 1 >= state.height) census.Stop();
        return;
    }
    state.engineSteps->censusRow(state.engine, CurrentRgbRow(state), state.width);
}

// What the header describes: the picture and the engine's palette.
IlbmHeader HeaderDescription(const ExportState& state) {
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
void SwitchToEncodingPass(ExportState& state) {
    state.engineSteps->buildBasePalette(state.engine);
    state.engineSteps->buildNearestTable(state.engine);
    if (!WriteIlbmHeader(state.file, HeaderDescription(state))) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(state), idsDiskError);
        // No row is wanted any more: the request is the empty one.
        RequestRow(state, static_cast<std::int16_t>(state.height));
        StopRows(state);
        return;
    }
    state.phase = ExportPhase::SecondPass;
    StartParallelEncoding(state);
    RequestRow(state, 0);
}

// The engine's row with its error rows: the second halves, in which each
// row finds the error of the row above and leaves its own.
EncodingRow RowOfEngine(const ExportState& state, const std::uint8_t* rgb, std::uint8_t* codes) {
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

// With a picture large enough, the encoding pass runs on worker threads.
void StartParallelEncoding(ExportState& state) {
    const EngineSteps& steps = *state.engineSteps;
    const int threads = state.threads.count;
    if (threads <= 1) return;
    const EncodingRow row = RowOfEngine(state, nullptr, nullptr);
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
    (void)state.encoder.Start(state.workers, state.engine, steps.encodeSpan, picture, threads,
                              state.threads.encodingSpin);
}

bool WritePlanarRow(ExportState& state, const std::uint8_t* planarRow) {
    OutputFile& output = state.file.output;
    output.shortWrite = false;
    WriteBytes(output, planarRow, static_cast<std::uint16_t>(state.rowBytes));
    return !output.shortWrite;
}

// Hands the row to the workers and writes what they have finished; the
// last row's call waits for all of them.  False on a failed write, of
// this row or of one before it.
bool DeliverAndWriteRows(ExportState& state, std::int32_t row) {
    ParallelEncoder& encoder = state.encoder;
    const ParallelEncoder::RowWriter write = [&state](const std::uint8_t* planarRow) {
        return WritePlanarRow(state, planarRow);
    };
    if (!encoder.MakeRoomFor(row, write)) return false;
    std::uint8_t* into = encoder.SourceFor(row);
    const std::uint8_t* rgb = RgbRow(state, DeliveredRow(state), into);
    if (rgb != into) std::memcpy(into, rgb, 3 * static_cast<std::size_t>(state.width));
    encoder.Deliver(row);
    const bool last = row + 1 >= state.height;
    return encoder.WriteFinished(last, write);
}

// Encodes and writes one row; false on a short write.  The codes become
// the planar row: six plane rows, plane k holding bit k of each code
// (bits 5-4 the control, 3-0 the colour number or level).
bool EncodeAndWriteRow(ExportState& state) {
    std::uint8_t* codes = state.rows.codes.data();
    EncodingRow row = RowOfEngine(state, CurrentRgbRow(state), codes);
    state.engineSteps->encodeSpan(state.engine, row, state.width);
    PackPlanes(codes, state.planeRowBytes, 6, state.planeStride, state.planarRow);
    return WritePlanarRow(state, state.planarRow);
}

}  // namespace

void ContinueExport(ExportState& state) {
    switch (OpenContinue(state)) {
        case ContinueOpening::leave: return;
        case ContinueOpening::aborted:
            state.census.Stop();
            state.encoder.Stop();
            return;
        case ContinueOpening::row: break;
    }
    const std::int32_t row = state.requestedRow;
    const auto next = static_cast<std::int16_t>(row + 1);
    if (state.phase == ExportPhase::FirstPass) {
        TakeCensusRow(state, row);
        if (next >= state.height)
            SwitchToEncodingPass(state);
        else
            RequestRow(state, next);
        return;
    }
    const bool written = state.encoder.Running() ? DeliverAndWriteRows(state, row) : EncodeAndWriteRow(state);
    if (!written) {
        state.encoder.Stop();
        state.result = resultReported;
        ShowErrorMessage(BlockUi(state), idsDiskError);
        StopRows(state);
        return;
    }
    RequestRow(state, next);  // after the last row: the empty request
    if (next >= state.height) {
        state.encoder.Stop();
        state.phase = ExportPhase::Written;
    }
}

}  // namespace ham4q
