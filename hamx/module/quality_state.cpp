/*
 * Defines the module's export record and builds an ILBM header from what that record holds at the
 * moment of the call, so the size, the choices and the three palette vectors must be set before
 * it.
 */
#include "hamx/module/quality_state.h"

#include "abi/screen_modes.h"
#include "ilbm/body_rows.h"

namespace ham4q::hamx {

QualityExport quality;

namespace {

constexpr char kAnnotation[] = "Written by ham4q HAMX quality export (V1.0)";

}  // namespace

IlbmHeader QualityHeader() {
    const HamFormat format = FormatOf(quality.choices.mode);
    IlbmHeader header;
    header.width = quality.width;
    header.height = quality.height;
    // Compressed rows have no fixed size: the lengths come at the end.
    header.rowBytes = quality.choices.compress
                          ? 0
                          : static_cast<std::int32_t>(PlaneRowBytes(quality.width)) * format.planes;
    header.interlaced = quality.interlace == 1;
    header.planes = static_cast<std::uint8_t>(format.planes);
    header.paletteRed = quality.paletteRed;
    header.paletteGreen = quality.paletteGreen;
    header.paletteBlue = quality.paletteBlue;
    header.compression = quality.choices.compress ? kCompressionByteRun1 : kCompressionNone;
    header.annotation = kAnnotation;
    // Entry n of the list is element n - 1 of the table: 1 picks kScreenModes[0]. 0, or an entry
    // past the table's end, leaves header.screen as a new IlbmHeader has it.
    if (quality.choices.screen > 0 && quality.choices.screen <= static_cast<int>(kScreenModes.size())) {
        const ScreenMode& mode = kScreenModes[static_cast<std::size_t>(quality.choices.screen - 1)];
        header.screen = IlbmScreenValues{mode.xAspect, mode.yAspect, mode.width, mode.height, mode.modeId};
    }
    return header;
}

}  // namespace ham4q::hamx
