// The end of a quality export: the encoder's state is given back, its
// threads joined and the file closed; only a complete file takes the
// target's place.
#include "modules/quality/driver/quality_finish.h"

#include "modules/common/core/output_finish.h"

namespace ham4q::hamx {

namespace {

void ReleaseState(QualityExport& quality) {
    // No row is wanted any more; a Written file stays so for FinishOutput.
    if (WantsRows(quality.phase)) quality.phase = ExportPhase::Idle;
    ++quality.exportSerial;
    quality.builder.reset();
    quality.encoder.reset();
    quality.workers.reset();  // joins the threads
    quality.rgbRow = {};
    quality.rowPaletteData = {};
}

}  // namespace

void DiscardQualityExport(QualityExport& quality) {
    ReleaseState(quality);
    DiscardOutput(quality);
}

void FinishQualityExport(QualityExport& quality) {
    ReleaseState(quality);
    FinishOutput(quality);
}

}  // namespace ham4q::hamx
