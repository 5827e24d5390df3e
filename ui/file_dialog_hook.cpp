// IOHOOKPROC: the save dialog's hook.  It sets the caption, the type label
// and the Interlace box, brings the name to the type's extension, takes
// the Interlace choice on every OK, and leaves all else to the dialog.
#include <cstring>

#include "resources/string_ids.h"
#include "ui/file_dialog.h"
#include "ui/file_dialog_state.h"
#include "ui/file_dialog_text.h"
#include "ui/center_window.h"

namespace ham4q {

namespace {

void SelectWholeName(HWND dialog) { SendDlgItemMessage(dialog, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF)); }

void InitialiseDialog(HWND dialog) {
    SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, 0, 0);
    UpdateDefaultExtension(dialog);

    char* title = fileDialog.fileTitle;
    if (title[0] == '\0' || title[0] == '*') {
        // The dialog's OK on the pattern filters its file list.
        SetDlgItemText(dialog, edt1, fileDialog.typeArea + kTypePatternAt);
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else {
        AnsiLower(fileDialog.pathBuffer);
        AnsiLower(title);
        if (std::strcmp(fileDialog.pathBuffer, title) != 0) {
            // A full path left after the question: the dialog takes it at
            // once and asks its own overwrite question.
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        } else {
            HWND typeBox = GetDlgItem(dialog, cmb1);
            PostMessage(dialog, WM_COMMAND, cmb1, MAKELONG(typeBox, CBN_SELCHANGE));
        }
    }

    char text[128];
    LoadString(fileDialog.ofn.hInstance, idsSaveCaption, text, sizeof text);
    SetWindowText(dialog, text);
    LoadString(fileDialog.ofn.hInstance, idsTypeLabel, text, sizeof text);
    SetDlgItemText(dialog, stc2, text);

    SendDlgItemMessage(dialog, chx1, BM_SETCHECK, fileDialog.interlace, 0);
    if (const ExtraDialogControls* extra = fileDialog.extra; extra && extra->show) extra->show(dialog, extra->choices);
    SelectWholeName(dialog);
    SetFocus(GetDlgItem(dialog, edt1));
    CenterWindow(dialog, kSaveDialogPlacement);
}

void TypeChanged(HWND dialog) {
    UpdateDefaultExtension(dialog);
    char* title = fileDialog.fileTitle;
    if (title[0] == '\0' || title[0] == '*') return;
    GetDlgItemText(dialog, edt1, title, sizeof fileDialog.fileTitle);
    char oldExtension[NAME_MAX + 1];
    ReplaceExtension(oldExtension, sizeof oldExtension);
    AnsiLower(title);
    SetDlgItemText(dialog, edt1, title);
    SelectWholeName(dialog);
}

}  // namespace

}  // namespace ham4q

extern "C" std::uint16_t IOHOOKPROC(std::uint16_t dialog, std::uint16_t message, std::uint16_t wParam,
                                    std::int32_t lParam) {
    using namespace ham4q;
    if (message == WM_INITDIALOG) {
        InitialiseDialog(dialog);
    } else if (message == WM_COMMAND) {
        if (wParam == IDOK) {
            fileDialog.interlace = SendDlgItemMessage(dialog, chx1, BM_GETCHECK, 0, 0) ? 1 : 0;
            if (const ExtraDialogControls* extra = fileDialog.extra; extra && extra->take)
                extra->take(dialog, extra->choices);
        }
        else if (wParam == cmb1 && HIWORD(lParam) == CBN_SELCHANGE)
            TypeChanged(dialog);
    }
    return 0;
}
