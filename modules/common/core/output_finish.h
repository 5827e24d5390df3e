// The output file's life cycle at the end of an export, the same in both
// modules.  The file was written under a temporary name beside the target;
// only a complete file (every row written) is flushed and put in the
// target's place, and any other is removed, so the target is either
// untouched or the whole new picture.
#pragma once

#include "modules/common/core/module_state.h"

namespace ham4q {

// An export that never finished: a partial file is removed quietly and
// the target stays as it was.
void DiscardOutput(ModuleState& state);

// Finish: closes the file (a complete one takes the target's place) and
// clears the host's modifiedFlag; a file that cannot be closed shows the
// disk error and leaves modifiedFlag as it was.
void FinishOutput(ModuleState& state);

}  // namespace ham4q
