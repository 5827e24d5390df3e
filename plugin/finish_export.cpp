// The end of an export: the buffers are given back and the output file is
// closed.  The file was written under a temporary name beside the target;
// only a complete file (every row written) is flushed and put in the
// target's place, and any other is removed, so the target is either
// untouched or the whole new picture.
#include "memory/memory_blocks.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"

namespace ham4q {
namespace {

// Closes the output file; true when the target now holds the new picture
// or the export never meant it to (a partial file is removed quietly).
bool CloseOutputFile() {
    const bool complete = state.fileComplete;
    state.fileComplete = false;
    return ham4q::CloseOutputFile(state.output, state.tempPath, state.outputPath, complete);
}

void ReleaseBuffers() {
    state.exportPhase = phaseNoRows;
    ++state.exportSerial;
    // The workers read the engine, its candidates and the error rows: they
    // stop first.
    state.census.Stop();
    state.encoder.Stop();
    state.workers.reset();
    state.rows = {};
    ReleaseBlock(state.planarRow);
    ReleaseBlock(state.engine.errRed);
    ReleaseBlock(state.engine.errGreen);
    ReleaseBlock(state.engine.errBlue);
    // An export stopped in the census pass still holds the candidates.
    state.engineSteps->releaseCandidateTable(state.engine);
}

}  // namespace

void DiscardExport() {
    ReleaseBuffers();
    if (state.output.handle == 0) return;
    // Never finished: the target stays as it was.
    state.fileComplete = false;
    CloseOutputFile();
}

void FinishExport() {
    ReleaseBuffers();

    if (state.output.handle != 0 && !CloseOutputFile()) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(), idsDiskError);
        return;  // modifiedFlag keeps its value
    }
    Block().modifiedFlag = 0;
}

}  // namespace ham4q
