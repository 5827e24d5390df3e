#include "plugin/host_block.h"

#include "plugin/export_state.h"
#include "win16/far.h"

namespace ham4q {

ExportParamBlock& Block() { return *static_cast<ExportParamBlock*>(state.params); }

// The owner record's first word is the host's main window.
HWND OwnerWindow(FARPTR ownerInfo) { return *win16::FarTo<HWND>(ownerInfo); }

}  // namespace ham4q
