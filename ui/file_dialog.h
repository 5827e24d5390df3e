// The save dialog: the platform's common Save dialog with the module's
// template and hook, and the file type enforced around it.
#pragma once

#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

// The chosen path (the dialog's own buffer, valid until the next call), or
// null when the user cancelled.  The Interlace box starts as interlace and
// leaves its choice there.
char* RunFileDialog(HINSTANCE instance, HWND owner, const char* initialName, std::uint16_t& interlace);

}  // namespace ham4q
