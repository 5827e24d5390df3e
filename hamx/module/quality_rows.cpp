// The quality module's row driver: one Continue per delivered row, first
// the palette pass (the histogram, and the best quality's sample rows),
// then the encoding pass, whose codes go to the file as the encoder gives
// them out, raw or packed.
#include "hamx/module/quality_block.h"
#include "ilbm/body_rows.h"
#include "plugin/export_checks.h"
#include "resources/string_ids.h"

namespace ham4q::hamx {

namespace {

void StopRows() { quality.rowsWanted = false; }

// The delivered row as red, green, blue in rgbRow; nothing past the last
// column is read.
void ReadDeliveredRow() {
    if (quality.width == 0) return;
    const ExportParamBlock& block = Block();
    const auto bytes = static_cast<DWORD>(quality.width * BytesPerPixel(quality.colorMode));
    const std::uint8_t* cursor = win16::FarTo<std::uint8_t>(block.rowData, bytes);
    std::uint8_t* out = quality.rgbRow.data();
    for (std::int32_t x = 0; x < quality.width; ++x) {
        const Pixel pixel = ReadSourcePixel(block, quality.colorMode, cursor);
        *out++ = static_cast<std::uint8_t>(pixel.red);
        *out++ = static_cast<std::uint8_t>(pixel.green);
        *out++ = static_cast<std::uint8_t>(pixel.blue);
    }
}

// Between the passes: the palette, the header, and row 0 again.
bool SwitchToEncodingPass() {
    const Palette palette = quality.builder->Build(*quality.workers);
    quality.builder.reset();
    const std::vector<std::uint8_t> colourMap = palette.ColourMap();
    quality.paletteRed.clear();
    quality.paletteGreen.clear();
    quality.paletteBlue.clear();
    for (std::size_t i = 0; i + 2 < colourMap.size(); i += 3) {
        quality.paletteRed.push_back(colourMap[i]);
        quality.paletteGreen.push_back(colourMap[i + 1]);
        quality.paletteBlue.push_back(colourMap[i + 2]);
    }
    quality.encoder = std::make_unique<RowEncoder>(SettingsOf(quality.choices, quality.width, quality.height),
                                                   palette, quality.width, *quality.workers);
    if (!WriteIlbmHeader(quality.output, quality.outputPath, quality.tempPath, QualityHeader())) return false;
    quality.pass = passEncode;
    RequestQualityRow(0);
    return true;
}

// Every row of codes the encoder has ready, in order; false on a short
// write.
bool WriteReadyRows() {
    const HamFormat format = FormatOf(quality.choices.mode);
    const std::size_t planeRowBytes = PlaneRowBytes(quality.width);
    while (auto codes = quality.encoder->PopCodes()) {
        std::vector<std::uint8_t> row = PackPlanes(format.planes, *codes);
        if (quality.choices.compress) row = PackRowByteRun1(row, planeRowBytes);
        quality.output.shortWrite = false;
        WriteBytes(quality.output, row.data(), static_cast<std::uint16_t>(row.size()));
        if (quality.output.shortWrite) return false;
        quality.bodyBytes += static_cast<std::uint32_t>(row.size());
        ++quality.rowsWritten;
    }
    return true;
}

// After the last row: the rows still held, and the lengths of a packed
// BODY.
bool FinishBody() {
    quality.encoder->Finish();
    if (!WriteReadyRows()) return false;
    if (quality.choices.compress && !FinishIlbmBody(quality.output, QualityHeader(), quality.bodyBytes))
        return false;
    return quality.rowsWritten == quality.height;
}

void DiskError() {
    quality.result = resultReported;
    ShowErrorMessage(BlockUi(), idsDiskError);
    RequestQualityRow(static_cast<std::int16_t>(quality.height));
    StopRows();
}

// Calls a host function; false when the host started or ended an export
// from inside it, and this Continue must leave everything alone.
template <class Call>
bool CallHost(Call call) {
    void* const params = quality.params;
    const std::uint32_t serial = quality.exportSerial;
    quality.inContinue = true;
    call();
    quality.inContinue = false;
    quality.params = params;
    quality.result = resultOk;
    return quality.exportSerial == serial && quality.rowsWanted;
}

void ProcessRow() {
    const std::int32_t row = quality.requestedRow;
    const auto next = static_cast<std::int16_t>(row + 1);
    ReadDeliveredRow();
    if (quality.pass == passPalette) {
        quality.builder->AddRow(quality.rgbRow);
        if (next < quality.height) return RequestQualityRow(next);
        if (!SwitchToEncodingPass()) DiskError();
        return;
    }
    quality.encoder->PushRow(quality.rgbRow);
    if (!WriteReadyRows()) return DiskError();
    if (next < quality.height) return RequestQualityRow(next);
    if (!FinishBody()) return DiskError();
    RequestQualityRow(next);  // the empty request
    quality.fileComplete = true;
    StopRows();
}

}  // namespace

// A call outside the export's rows, or from inside a host function that
// another Continue called, does nothing and ends with resultReported.
void ContinueQualityExport() {
    if (!quality.rowsWanted || quality.inContinue) {
        quality.result = resultReported;
        return;
    }
    ExportParamBlock& block = Block();
    std::uint8_t abort = 0;
    if (!CallHost([&] { abort = win16::ResolveProc<AbortTestProc>(block.abortTest)(); })) {
        quality.result = resultReported;
        return;
    }
    if (abort != 0) {
        quality.result = resultReported;
        StopRows();
        return;
    }
    const std::int32_t done = (quality.pass == passPalette ? 0 : quality.height) + quality.requestedRow + 1;
    if (!CallHost([&] { win16::ResolveProc<ProgressReportProc>(block.progressReport)(done, 2 * quality.height); })) {
        quality.result = resultReported;
        return;
    }
    ProcessRow();
}

}  // namespace ham4q::hamx
