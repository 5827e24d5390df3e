// The quality module's controls in the save dialog: shown from the
// choices when the dialog opens, taken back into them on every OK.
#pragma once

#include "modules/common/ui/file_dialog.h"
#include "modules/quality/driver/quality_state.h"

namespace ham4q::hamx {

// The controls show and take the choices of this export record.
ExtraDialogControls ChoiceControls(QualityExport& quality);

}  // namespace ham4q::hamx
