// Shared inside the dialog manager: the record of a running dialog, its
// base units, and the user actions the UI backend answers with.
#pragma once

#include <memory>

#include "dialog_manager.h"
#include "user_internal.h"
#include "win16/ui_backend.h"

namespace win16::user {

struct DialogRecord {
    DialogProcedure procedure;
    bool ended = false;
    int result = 0;
};

// Dialog base units, in pixels per 4 horizontal and 8 vertical dialog
// units: 6 x 13 for a dialog with its own font (the 8-point dialog font),
// 8 x 16 for one in the system font.
struct BaseUnits {
    int x, y;
};
BaseUnits BaseUnitsOf(const DialogTemplate& dialog);

// Does what the user's action does in the dialog: the control changes and
// the dialog procedure gets the notifications a real one would send.
void ApplyAction(HWND dialog, const UserAction& action);

// The backend in force, held for the length of one call into it.
std::shared_ptr<UiBackend> CurrentBackendShared();

}  // namespace win16::user
