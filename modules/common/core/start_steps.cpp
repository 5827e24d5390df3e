#include "modules/common/core/start_steps.h"

#include <cstring>

#include "contract/selectors.h"
#include "modules/common/core/export_checks.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"

namespace ham4q {
namespace {

constexpr int kCancel = 2;

}  // namespace

std::uint8_t VerifyHost(const ModuleState& state) { return VerifyHostOf(Block(state), BlockUi(state)); }

bool AcceptPicture(ModuleState& state) {
    ++state.exportSerial;
    state.phase = ExportPhase::Idle;
    if (!VerifyHost(state)) {
        state.result = resultReported;
        return false;
    }
    const ExportParamBlock& block = Block(state);
    state.height = block.rowCount;
    state.width = block.columnCount;

    if (!IsStandardSize(state.width, state.height) && AskOkCancel(BlockUi(state), idsSizeWarning) == kCancel) {
        state.result = resultReported;
        return false;
    }
    // An unconvertible size is refused here too, so that it also comes
    // after the size warning and before anything is held.
    if (!CanConvert(block.colorMode, state.width, state.height)) {
        state.result = errBadMode;
        return false;
    }
    state.colorMode = block.colorMode;
    state.interlace = state.width < state.height ? 1 : 0;
    return true;
}

bool AskOutputPath(ModuleState& state, const ExtraDialogControls* extra) {
    const ExportParamBlock& block = Block(state);
    // The document name field is 256 bytes; a name the host left without
    // its NUL is cut at 255 characters.
    char defaultName[256];
    std::memcpy(defaultName, block.documentName, sizeof defaultName - 1);
    defaultName[sizeof defaultName - 1] = '\0';
    CutExtension(defaultName);

    state.file.target =
        RunFileDialog(state.instance, OwnerWindow(block.ownerInfo), defaultName, state.interlace, extra);
    if (state.file.target != nullptr) return true;
    state.result = resultReported;
    return false;
}

void CutExtension(char* name) {
    char* fileName = name;
    for (char* at = name; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\') fileName = at + 1;
    if (char* dot = std::strrchr(fileName, '.')) *dot = '\0';
}

}  // namespace ham4q
