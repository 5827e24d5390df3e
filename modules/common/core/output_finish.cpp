#include "modules/common/core/output_finish.h"

#include "contract/selectors.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"

namespace ham4q {
namespace {

// Closes the output file; true when the target now holds the new picture
// or the export never meant it to (a partial file is removed quietly).
bool CloseOutput(ModuleState& state) {
    const bool complete = state.phase == ExportPhase::Written;
    state.phase = ExportPhase::Idle;
    return CloseOutputFile(state.file, complete);
}

}  // namespace

void DiscardOutput(ModuleState& state) {
    state.phase = ExportPhase::Idle;  // even a Written file: it was never finished
    if (state.file.output.handle == 0) return;
    CloseOutput(state);
}

void FinishOutput(ModuleState& state) {
    const bool closed = state.file.output.handle == 0 || CloseOutput(state);
    state.phase = ExportPhase::Idle;
    if (!closed) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(state), idsDiskError);
        return;  // modifiedFlag keeps its value
    }
    Block(state).modifiedFlag = 0;
}

}  // namespace ham4q
