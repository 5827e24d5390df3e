#include "modules/common/core/output_finish.h"

#include "contract/selectors.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"

namespace ham4q {
namespace {

// Closes the output file; true when the target now holds the new picture
// or the export never meant it to (a partial file is removed quietly).
bool CloseOutput(ModuleState& state) {
    const bool complete = state.fileComplete;
    state.fileComplete = false;
    return CloseOutputFile(state.output, state.tempPath, state.outputPath, complete);
}

}  // namespace

void DiscardOutput(ModuleState& state) {
    if (state.output.handle == 0) return;
    state.fileComplete = false;
    CloseOutput(state);
}

void FinishOutput(ModuleState& state) {
    if (state.output.handle != 0 && !CloseOutput(state)) {
        state.result = resultReported;
        ShowErrorMessage(BlockUi(state), idsDiskError);
        return;  // modifiedFlag keeps its value
    }
    Block(state).modifiedFlag = 0;
}

}  // namespace ham4q
