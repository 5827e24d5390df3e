// The end of an export: the buffers are given back and the output file is
// closed, the target either untouched or the whole new picture.
#include "modules/classic/driver/finish_export.h"

#include "modules/classic/engine/memory_blocks.h"
#include "modules/common/core/output_finish.h"

namespace ham4q {
namespace {

void ReleaseBuffers(ExportState& state) {
    // No row is wanted any more; a Written file stays so for FinishOutput.
    if (WantsRows(state.phase)) state.phase = ExportPhase::Idle;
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

void DiscardExport(ExportState& state) {
    ReleaseBuffers(state);
    DiscardOutput(state);
}

void FinishExport(ExportState& state) {
    ReleaseBuffers(state);
    FinishOutput(state);
}

}  // namespace ham4q
