// The save dialog: the platform's common Save dialog with the module's
// template and hook, and the file type enforced around it.
#pragma once

#include "win16/windows.h"

namespace ham4q {

// The chosen path (the dialog's own buffer, valid until the next call), or
// null when the user cancelled.  Leaves the Interlace choice in interlace.
char* RunFileDialog(HINSTANCE instance, HWND owner, const char* initialName);

}  // namespace ham4q
