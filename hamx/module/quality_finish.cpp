// The end of a quality export: the encoder's state is given back, its
// threads joined and the file closed; only a complete file takes the
// target's place.
#include "hamx/module/quality_block.h"
#include "resources/string_ids.h"

namespace ham4q::hamx {

namespace {

void ReleaseState() {
    quality.rowsWanted = false;
    ++quality.exportSerial;
    quality.builder.reset();
    quality.encoder.reset();
    quality.workers.reset();  // joins the threads
    quality.rgbRow = {};
}

bool CloseFile() {
    const bool complete = quality.fileComplete;
    quality.fileComplete = false;
    return CloseOutputFile(quality.output, quality.tempPath, quality.outputPath, complete);
}

}  // namespace

void DiscardQualityExport() {
    ReleaseState();
    if (quality.output.handle == 0) return;
    quality.fileComplete = false;
    CloseFile();
}

void FinishQualityExport() {
    ReleaseState();
    if (quality.output.handle != 0 && !CloseFile()) {
        quality.result = resultReported;
        ShowErrorMessage(BlockUi(), idsDiskError);
        return;
    }
    Block().modifiedFlag = 0;
}

}  // namespace ham4q::hamx
