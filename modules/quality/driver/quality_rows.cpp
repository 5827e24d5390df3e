// The quality module's row driver: one Continue per delivered row, first
// the palette pass (the histogram, and the best quality's sample rows),
// then the encoding pass, whose codes go to the file as the encoder gives
// them out, raw or packed.
#include "modules/quality/driver/quality_rows.h"

#include <cstring>

#include "contract/screen_modes.h"
#include "format/ilbm/body_rows.h"
#include "format/ilbm/row_palette_chunks.h"
#include "modules/common/core/export_checks.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"
#include "modules/quality/driver/quality_start.h"
#include "win16/far.h"

namespace ham4q::hamx {

namespace {

void StopRows(QualityExport& quality) { quality.phase = ExportPhase::Idle; }

constexpr char kAnnotation[] = "Written by ham4q HAMX quality export (V1.0)";

// The header the file gets: the picture, the palette and the choices.
IlbmHeader QualityHeader(const QualityExport& quality) {
    const HamFormat format = FormatOf(quality.choices.mode);
    IlbmHeader header;
    header.width = quality.width;
    header.height = quality.height;
    // Compressed rows have no fixed size: the lengths come at the end.
    header.rowBytes =
        quality.choices.compress ? 0 : static_cast<std::int32_t>(PlaneRowBytes(quality.width)) * format.planes;
    header.interlaced = quality.interlace == 1;
    header.planes = static_cast<std::uint8_t>(format.planes);
    header.paletteRed = quality.paletteRed;
    header.paletteGreen = quality.paletteGreen;
    header.paletteBlue = quality.paletteBlue;
    header.compression = quality.choices.compress ? kCompressionByteRun1 : kCompressionNone;
    header.annotation = kAnnotation;
    header.rowPaletteChunk = quality.rowPaletteChunk;
    header.rowPaletteData = quality.rowPaletteData;
    if (quality.choices.screen > 0 && quality.choices.screen <= static_cast<int>(kScreenModes.size())) {
        const ScreenMode& mode = kScreenModes[static_cast<std::size_t>(quality.choices.screen - 1)];
        header.screen = IlbmScreenValues{mode.xAspect, mode.yAspect, mode.width, mode.height, mode.modeId};
    }
    return header;
}

// The delivered row as red, green, blue in rgbRow; nothing past the last
// column is read.
void ReadDeliveredRow(QualityExport& quality) {
    if (quality.width == 0) return;
    const ExportParamBlock& block = Block(quality);
    const auto bytes = static_cast<DWORD>(quality.width * BytesPerPixel(quality.colorMode));
    const std::uint8_t* cursor = win16::FarTo<std::uint8_t>(block.rowData, bytes);
    std::uint8_t* out = quality.rgbRow.data();
    if (quality.colorMode == colorRgb) {
        std::memcpy(out, cursor, bytes);  // already red, green, blue
        return;
    }
    for (std::int32_t x = 0; x < quality.width; ++x) {
        const Pixel pixel = ReadSourcePixel(block, quality.colorMode, cursor);
        *out++ = static_cast<std::uint8_t>(pixel.red);
        *out++ = static_cast<std::uint8_t>(pixel.green);
        *out++ = static_cast<std::uint8_t>(pixel.blue);
    }
}

// The per-row palette chunk of the rows' palettes: SHAM, or PCHG with
// 12-bit changes on OCS and 8 bits a gun on AGA.
void MakeRowPaletteChunk(QualityExport& quality, const LevelGrid& grid, const RowPalettes& rows) {
    std::vector<RowRegisters> registers;
    registers.reserve(rows.size());
    for (const auto& entries : rows) registers.push_back(Palette{grid, entries}.ColourMap());
    if (WritesSham(quality.choices)) {
        quality.rowPaletteChunk = kChunkSham;
        quality.rowPaletteData = ShamChunkData(registers);
    } else {
        quality.rowPaletteChunk = kChunkPchg;
        quality.rowPaletteData = PchgChunkData(registers, grid.display.chips == display::ChipSet::Ocs);
    }
}

// Between the passes: the palette (or the rows' palettes, the CMAP
// holding row 0's), the header, and row 0 again.
bool SwitchToEncodingPass(QualityExport& quality) {
    const EncoderSettings settings = SettingsOf(quality.choices, quality.width, quality.height, quality.interlace == 1);
    Palette palette = quality.builder->Build(*quality.workers);
    RowPalettes rows;
    if (settings.rowChanges > 0 && quality.height > 0) {
        rows = quality.builder->BuildRows(palette, *quality.workers);
        MakeRowPaletteChunk(quality, palette.grid, rows);
    }
    quality.builder.reset();
    const std::vector<std::uint8_t> colourMap =
        Palette{palette.grid, rows.empty() ? palette.entries : rows[0]}.ColourMap();
    quality.paletteRed.clear();
    quality.paletteGreen.clear();
    quality.paletteBlue.clear();
    for (std::size_t i = 0; i + 2 < colourMap.size(); i += 3) {
        quality.paletteRed.push_back(colourMap[i]);
        quality.paletteGreen.push_back(colourMap[i + 1]);
        quality.paletteBlue.push_back(colourMap[i + 2]);
    }
    quality.encoder = rows.empty()
                          ? std::make_unique<RowEncoder>(settings, palette, quality.width, *quality.workers)
                          : std::make_unique<RowEncoder>(settings, palette, rows, quality.width, *quality.workers);
    if (!WriteIlbmHeader(quality.file, QualityHeader(quality))) return false;
    quality.phase = ExportPhase::SecondPass;
    RequestRow(quality, 0);
    return true;
}

// Every row of codes the encoder has ready, in order; false on a short
// write.
bool WriteReadyRows(QualityExport& quality) {
    const HamFormat format = FormatOf(quality.choices.mode);
    const std::size_t planeRowBytes = PlaneRowBytes(quality.width);
    while (auto codes = quality.encoder->PopCodes()) {
        std::vector<std::uint8_t> row = PackPlanes(format.planes, *codes);
        if (quality.choices.compress) row = PackRowByteRun1(row, planeRowBytes);
        OutputFile& output = quality.file.output;
        output.shortWrite = false;
        WriteBytes(output, row.data(), static_cast<std::uint16_t>(row.size()));
        if (output.shortWrite) return false;
        quality.bodyBytes += static_cast<std::uint32_t>(row.size());
        ++quality.rowsWritten;
    }
    return true;
}

// After the last row: the rows still held, and the lengths of a packed
// BODY, put where the header writer recorded them.
bool FinishBody(QualityExport& quality) {
    quality.encoder->Finish();
    if (!WriteReadyRows(quality)) return false;
    if (quality.choices.compress && !FinishIlbmBody(quality.file, quality.bodyBytes)) return false;
    return quality.rowsWritten == quality.height;
}

void DiskError(QualityExport& quality) {
    quality.result = resultReported;
    ShowErrorMessage(BlockUi(quality), idsDiskError);
    RequestRow(quality, static_cast<std::int16_t>(quality.height));
    StopRows(quality);
}

void ProcessRow(QualityExport& quality) {
    const std::int32_t row = quality.requestedRow;
    const auto next = static_cast<std::int16_t>(row + 1);
    ReadDeliveredRow(quality);
    if (quality.phase == ExportPhase::FirstPass) {
        quality.builder->AddRow(quality.rgbRow);
        if (next < quality.height) return RequestRow(quality, next);
        if (!SwitchToEncodingPass(quality)) DiskError(quality);
        return;
    }
    quality.encoder->PushRow(quality.rgbRow);
    if (!WriteReadyRows(quality)) return DiskError(quality);
    if (next < quality.height) return RequestRow(quality, next);
    if (!FinishBody(quality)) return DiskError(quality);
    RequestRow(quality, next);  // the empty request
    quality.phase = ExportPhase::Written;
}

}  // namespace

void ContinueQualityExport(QualityExport& quality) {
    if (OpenContinue(quality) == ContinueOpening::row) ProcessRow(quality);
}

}  // namespace ham4q::hamx
