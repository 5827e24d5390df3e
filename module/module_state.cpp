/*
 * Block and BlockUi cast params unchecked, so they hold only while params points to an
 * ExportParamBlock, not an AboutRecord.
 */
#include "module/module_state.h"

#include "win16/far.h"

namespace ham4q {

ExportParamBlock& Block(const ModuleState& state) { return *static_cast<ExportParamBlock*>(state.params); }

HWND OwnerWindow(FARPTR ownerInfo) { return *win16::FarTo<HWND>(ownerInfo); }

UiContext BlockUi(const ModuleState& state) { return {state.instance, OwnerWindow(Block(state).ownerInfo)}; }

}  // namespace ham4q
