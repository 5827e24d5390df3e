// The quality module's controls in the save dialog: shown from the
// choices when the dialog opens, taken back into them on every OK.
#pragma once

#include "hamx/module/quality_state.h"
#include "ui/file_dialog.h"

namespace ham4q::hamx {

ExtraDialogControls ChoiceControls(QualityChoices& choices);

}  // namespace ham4q::hamx
