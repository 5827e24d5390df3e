// The end of an export: the buffers are given back and the output file is
// closed.  The file was written under a temporary name beside the target;
// only a complete file (every row written) is flushed and put in the
// target's place, and any other is removed, so the target is either
// untouched or the whole new picture.
#include "ham/colour_engine.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "plugin/memory_blocks.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"

namespace ham4q {
namespace {

// Closes the output file; true when the target now holds the new picture
// or the export never meant it to (a partial file is removed quietly).
bool CloseOutputFile() {
    const bool complete = state.fileComplete;
    const bool flushed = !complete || _lcommit(state.fileHandle) != HFILE_ERROR;
    const bool closed = _lclose(state.fileHandle) != HFILE_ERROR;
    state.fileHandle = 0;
    state.fileComplete = false;
    bool ok = flushed && closed;
    // Puts the file in place, or removes it when it is not to be kept.
    const bool keep = complete && ok;
    const bool placed = ReplaceWithTempFile(state.tempPath, keep ? state.outputPath : nullptr) != HFILE_ERROR;
    if (keep) ok = placed;
    state.tempPath[0] = '\0';
    return ok;
}

}  // namespace

void FinishExport() {
    state.exportPhase = phaseNoRows;
    ReleaseBlock(state.planarRow);
    ReleaseBlock(state.errRed);
    ReleaseBlock(state.errGreen);
    ReleaseBlock(state.errBlue);
    // An export stopped in the census pass still holds the candidates.
    ReleaseCandidateTable();

    if (state.fileHandle != 0 && !CloseOutputFile()) {
        state.result = resultReported;
        ShowErrorMessage(idsDiskError);
        return;  // modifiedFlag keeps its value
    }
    Block().modifiedFlag = 0;
}

}  // namespace ham4q
