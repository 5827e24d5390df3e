// The opening of every Start, the same in both modules: the host check,
// the size warning, the mode check, then the save dialog with the
// document's name without its extension.
#pragma once

#include <cstdint>

#include "modules/common/core/module_state.h"
#include "modules/common/ui/file_dialog.h"

namespace ham4q {

// 1 when the caller is the module's own host; 0 after telling the user.
std::uint8_t VerifyHost(const ModuleState& state);

// Counts the Start, checks the host and takes the picture's size, colour
// mode and default interlace from the block; false, with the result set,
// when the host is foreign, the user cancels the size warning or the
// picture cannot be converted.  Nothing is held either way.
bool AcceptPicture(ModuleState& state);

// The save dialog, over the module's own extra controls if any; false
// (resultReported) when the user cancels it.
bool AskOutputPath(ModuleState& state, const ExtraDialogControls* extra = nullptr);

// The save dialog's initial name: cuts name at the last "." of its
// file-name part; a "." in a directory name is not an extension.  Both '/'
// and '\' separate directories.
void CutExtension(char* name);

}  // namespace ham4q
