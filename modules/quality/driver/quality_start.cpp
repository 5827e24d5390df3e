// The start of a quality export: the shared host check, size warning, mode
// check and save dialog (with this module's controls), then the palette
// pass's histogram and the request for row 0.
#include "modules/quality/driver/quality_start.h"

#include <algorithm>

#include "contract/module_settings.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/core/start_steps.h"
#include "modules/common/ui/file_dialog.h"
#include "modules/quality/driver/dialog_choices.h"
#include "modules/quality/driver/quality_finish.h"
#include "modules/threads/thread_policy.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace ham4q::hamx {

bool WritesSham(const QualityChoices& choices) {
    return choices.palette == 1 && choices.mode == HamMode::Ham6 && choices.chips == display::ChipSet::Ocs;
}

EncoderSettings SettingsOf(const QualityChoices& choices, std::int32_t width, std::int32_t height, bool interlaced) {
    EncoderSettings settings;
    const int baseColours = FormatOf(choices.mode).baseColours;
    if (choices.palette == 1)
        settings.rowChanges = choices.mode == HamMode::Ham8 ? kHam8RowChanges : baseColours;
    else if (choices.palette > 1)
        settings.rowChanges = std::min(choices.palette - 1, baseColours);
    settings.rowsPerPalette = WritesSham(choices) && interlaced ? 2 : 1;
    settings.mode = choices.mode;
    settings.quality = choices.quality;
    settings.dither = choices.dither;
    settings.strength = choices.strength;
    settings.chips = choices.chips;
    const ThreadRule rule = settings.quality == Quality::Fast ? ThreadRule::QualityFast : ThreadRule::QualityBeams;
    settings.threads = ThreadCount(rule, width, height, {UsableCores(), UsableCores()}, ConfiguredThreads());
    return settings;
}

void StartQualityExport(QualityExport& quality) {
    DiscardQualityExport(quality);
    if (!AcceptPicture(quality)) return;
    // Every export starts from the same choices; the dialog changes them.
    quality.choices = QualityChoices{};
    const ExtraDialogControls controls = ChoiceControls(quality);
    if (!AskOutputPath(quality, &controls)) return;

    quality.workers = std::make_unique<WorkerGroup>();
    quality.builder = std::make_unique<PaletteBuilder>(
        SettingsOf(quality.choices, quality.width, quality.height, quality.interlace == 1), quality.height);
    quality.rgbRow.assign(3 * static_cast<std::size_t>(quality.width), 0);
    quality.rowsWritten = 0;
    quality.bodyBytes = 0;
    quality.rowPaletteChunk = {};
    quality.rowPaletteData.clear();
    RequestRow(quality, 0);
    // A picture without rows is done already: the request is empty.
    if (quality.height > 0) quality.phase = ExportPhase::FirstPass;
}

// The histogram of the 18-bit grid, and for each column the rows the
// encoder's threads and the best quality's samples hold, 3 bytes a pixel
// and a code: a bound for any choice in the dialog but a palette per row,
// whose palette pass holds the whole picture besides (3 bytes a pixel).
void PrepareQualityExport(QualityExport& quality) {
    ExportParamBlock& block = Block(quality);
    constexpr std::int32_t kHistogramBytes = 4 * (1 << 18);
    constexpr std::int32_t kRowsHeld = 32 + 8 * 64;
    block.moduleMemory = kHistogramBytes + 4 * kRowsHeld * static_cast<std::int32_t>(block.columnCount);
}

}  // namespace ham4q::hamx
