// The two-pass row driver: one Continue call per delivered row, first the
// census pass (FirstPass), then the encoding pass (SecondPass), each over the
// rows top to bottom.
#pragma once

#include "modules/classic/driver/export_state.h"

namespace ham4q {

void ContinueExport(ExportState& state);

}  // namespace ham4q
