// The quality module's one global state record, from load to unload.  It
// holds what an export needs between the host's calls: the choices made in
// the save dialog, the palette pass's histogram, the palette, the
// encoder's search state and the rows it is coding, the threads both use,
// and the output file;
// never the whole picture.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "hamx/encoder.h"
#include "ilbm/ilbm_writer.h"
#include "win16/windows.h"

namespace ham4q::hamx {

// What the save dialog's controls choose.
struct QualityChoices {
    HamMode mode = HamMode::Ham6;
    Quality quality = Quality::Good;
    // Undithered, skies and other slow gradients show contour bands; error
    // diffusion removes them for some PSNR.
    Dither dither = Dither::FloydSteinberg;
    bool compress = false;
    display::ChipSet chips = display::ChipSet::Ocs;  // for HAM6; HAM8 is always AGA
    int screen = 0;  // the Screen list's entry: 0 the picture's own size, else a screen mode
};

// The passes over the picture.
inline constexpr std::uint16_t passPalette = 0;
inline constexpr std::uint16_t passEncode = 1;

struct QualityExport {
    HINSTANCE instance = 0;
    void* params = nullptr;  // ExportParamBlock, or AboutRecord for About
    std::int16_t result = 0;

    char* outputPath = nullptr;  // the save dialog's own buffer
    std::uint16_t interlace = 0;
    QualityChoices choices;
    std::int16_t colorMode = 0;  // accepted at Start
    std::int32_t width = 0, height = 0;

    std::uint16_t pass = passPalette;
    bool rowsWanted = false;      // between Start and the last row
    std::int16_t requestedRow = 0;
    std::uint32_t exportSerial = 0;  // every Start and Finish
    bool inContinue = false;

    std::unique_ptr<WorkerGroup> workers;  // the export's threads, for the refinement and the rows
    std::unique_ptr<PaletteBuilder> builder;
    std::unique_ptr<RowEncoder> encoder;
    std::vector<std::uint16_t> paletteRed, paletteGreen, paletteBlue;  // the CMAP, 8-bit levels
    std::vector<std::uint8_t> rgbRow;  // the delivered row as red, green, blue
    std::int32_t rowsWritten = 0;
    std::uint32_t bodyBytes = 0;

    OutputFile output;
    char tempPath[PATH_MAX] = {};
    bool fileComplete = false;
};

extern QualityExport quality;

// The header the file gets: the picture, the palette and the choices.
IlbmHeader QualityHeader();

void StartQualityExport();
void ContinueQualityExport();
void FinishQualityExport();
void PrepareQualityExport();
// Gives back what an unfinished export holds and removes its partial file.
void DiscardQualityExport();

}  // namespace ham4q::hamx
