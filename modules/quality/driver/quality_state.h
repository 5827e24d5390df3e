// The quality module's state record; its one instance, the entry's, lives
// from load to unload, and the handlers get it passed.  It holds what an
// export needs between the host's calls: the choices made in the save
// dialog, the palette pass's histogram, the palette, the encoder's search
// state and the rows it is coding, the threads both use, and the output
// file; never the whole picture, but for per-row palettes, whose palette
// pass keeps every row.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "format/ilbm/ilbm_writer.h"
#include "modules/common/core/module_state.h"
#include "modules/quality/engine/quality_encoder.h"

namespace ham4q::hamx {

// What the save dialog's controls choose.
struct QualityChoices {
    HamMode mode = HamMode::Ham6;
    Quality quality = Quality::Good;
    // Undithered, skies and other slow gradients show contour bands; error
    // diffusion removes them for some PSNR.
    Dither dither = Dither::FloydSteinberg;
    int strength = kMostStrength;  // percent of the error a diffusing dither spreads
    bool compress = false;
    display::ChipSet chips = display::ChipSet::Ocs;  // for HAM6; HAM8 is always AGA
    int screen = 0;  // the Screen list's entry: 0 the picture's own size, else a screen mode
    // The Palette list's entry: 0 one palette, 1 a palette per row, 1 + K
    // per-row palettes changing at most K registers from the row above.
    int palette = 0;
};

struct QualityExport : ModuleState {
    QualityChoices choices;

    std::unique_ptr<WorkerGroup> workers;  // the export's threads, for the refinement and the rows
    std::unique_ptr<PaletteBuilder> builder;
    std::unique_ptr<RowEncoder> encoder;
    std::vector<std::uint16_t> paletteRed, paletteGreen, paletteBlue;  // the CMAP, 8-bit levels
    std::string_view rowPaletteChunk;                                  // SHAM, PCHG, or empty for one palette
    std::vector<std::uint8_t> rowPaletteData;                          // that chunk's data
    std::vector<std::uint8_t> rgbRow;                                  // the delivered row as red, green, blue
    std::int32_t rowsWritten = 0;
    std::uint32_t bodyBytes = 0;
};

}  // namespace ham4q::hamx
