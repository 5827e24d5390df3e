/*
 * Gives typed access to the state's raw params pointer, caching nothing.
 */
#include "plugin/host_block.h"

#include "plugin/export_state.h"
#include "win16/far.h"

namespace ham4q {

ExportParamBlock& Block() { return *static_cast<ExportParamBlock*>(state.params); }

HWND OwnerWindow(FARPTR ownerInfo) { return *win16::FarTo<HWND>(ownerInfo); }

// Needs state.params set, since Block dereferences it.
UiContext BlockUi() { return {state.instance, OwnerWindow(Block().ownerInfo)}; }

}  // namespace ham4q
