// The save dialog: the platform's common Save dialog with the module's
// template and hook, and the file type enforced around it.
#pragma once

#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

// The chosen path (the dialog's own buffer, valid until the next call), or
// null when the user cancelled.  The Interlace box starts as interlace and
// leaves its choice there.
// Controls a module's template adds beside Interlace: the hook lets them
// show the module's choices when the dialog opens and take them back on
// every OK, as it does with the Interlace box.
struct ExtraDialogControls {
    void (*show)(HWND dialog, void* choices) = nullptr;
    void (*take)(HWND dialog, void* choices) = nullptr;
    void* choices = nullptr;
};

char* RunFileDialog(HINSTANCE instance, HWND owner, const char* initialName, std::uint16_t& interlace,
                    const ExtraDialogControls* extra = nullptr);

}  // namespace ham4q
