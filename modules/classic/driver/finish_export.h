// The end of a classic export: its buffers and threads given back, its
// output file closed.
#pragma once

#include "modules/classic/driver/export_state.h"

namespace ham4q {

void FinishExport(ExportState& state);
// Gives back what an unfinished export holds and removes its partial file,
// without a message.
void DiscardExport(ExportState& state);

}  // namespace ham4q
