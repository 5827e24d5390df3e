// The dialog manager's internal entry point, shared by DialogBox and the
// common dialogs of COMMDLG.
//
// RunModalDialog builds a modal dialog from a parsed template over an
// owner window, sends WM_INITDIALOG (with initParam as its lParam) to the
// procedure, and runs the modal loop: posted messages first, in order,
// then the installed UI backend's next user action, turned into the
// messages a real dialog would send.  The loop ends when the procedure
// (or anyone) calls EndDialog on the dialog; the dialog and its controls
// are destroyed and EndDialog's value is returned.
//
// The procedure answers like a DLGPROC: TRUE when it handled the message.
// For WM_COMMAND IDOK/IDCANCEL that it leaves unhandled (FALSE) the dialog
// stays open; nothing ends a dialog but EndDialog (and the guard against a
// backend that never ends one, which ends it with IDCANCEL).
#pragma once

#include <functional>

#include "win16/dialog_template.h"
#include "win16/windows.h"

namespace win16 {

using DialogProcedure = std::function<BOOL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)>;

WIN16_API int RunModalDialog(const DialogTemplate& dialog, HWND owner, DialogProcedure procedure, LPARAM initParam = 0);

}  // namespace win16
