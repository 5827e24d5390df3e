// The current call's parameter block and the windows and instance the
// module's boxes need.
#pragma once

#include "abi/param_block.h"
#include "ui/message_boxes.h"
#include "win16/windows.h"

namespace ham4q {

// The current call's block (params).
ExportParamBlock& Block();
// The owner record's first word is the host's main window.
HWND OwnerWindow(FARPTR ownerInfo);
// The module's instance and the owner of the current block's boxes.
UiContext BlockUi();

}  // namespace ham4q
