// The save dialog.  RunFileDialog shows the platform's Save dialog with the
// module's template and hook, again until the chosen name has the file
// type's extension or the user has agreed to the corrected name.  The hook,
// IOHOOKPROC, sets the caption, the type label and the Interlace box,
// brings the name to the type's extension, takes the Interlace choice on
// every OK, and leaves all else to the dialog.
#include "modules/common/ui/file_dialog.h"

#include <cstring>

#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/center_window.h"
#include "modules/common/ui/file_dialog_state.h"
#include "modules/common/ui/file_dialog_text.h"
#include "modules/common/ui/message_boxes.h"

extern "C" __attribute__((visibility("default"))) std::uint16_t IOHOOKPROC(std::uint16_t dialog, std::uint16_t message,
                                                                           std::uint16_t wParam, std::int32_t lParam);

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

constexpr DWORD kFlagsWhenFilled = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
constexpr DWORD kFlagsPerShowing = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;

void FillRecord(HINSTANCE instance, HWND owner) {
    OPENFILENAME& ofn = fileDialog.ofn;
    ofn = OPENFILENAME{};
    ofn.lStructSize = OPENFILENAME_SIZE16;
    ofn.hwndOwner = owner;
    ofn.hInstance = instance;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = fileDialog.pathBuffer;
    ofn.nMaxFile = sizeof fileDialog.pathBuffer;
    ofn.lpstrFileTitle = fileDialog.fileTitle;
    ofn.nMaxFileTitle = sizeof fileDialog.fileTitle;
    ofn.lpstrInitialDir = fileDialog.initialDir;
    fileDialog.titleBuffer[0] = '\0';
    ofn.lpstrTitle = fileDialog.titleBuffer;
    ofn.Flags = kFlagsWhenFilled;
    ofn.lpstrDefExt = nullptr;
    ofn.lpfnHook = MakeProcInstance(reinterpret_cast<NATIVEPROC>(&IOHOOKPROC), instance);
    ofn.lpTemplateName = MAKEINTRESOURCE(idSaveDialog);
}

// The name's last part goes to the name field, the part before it is the
// start directory.
void SplitInitialName(const char* initialName) {
    char name[PATH_MAX];
    CopyBounded(name, initialName ? initialName : "", sizeof name);
    char* title = FileNamePart(name);
    CopyBounded(fileDialog.fileTitle, title, sizeof fileDialog.fileTitle);
    CopyBounded(fileDialog.pathBuffer, fileDialog.fileTitle, sizeof fileDialog.pathBuffer);
    if (title != name) {
        // A name directly under the root keeps "/" as its directory.
        title[-1] = '\0';
        if (name[0] == '\0') std::strcpy(name, "/");
    }
    CopyBounded(fileDialog.initialDir, name, sizeof fileDialog.initialDir);
}

void ReleaseHook() {
    if (fileDialog.ofn.lpfnHook) FreeProcInstance(fileDialog.ofn.lpfnHook);
    fileDialog.ofn.lpfnHook = 0;
}

bool FileExists(const char* path) {
    OFSTRUCT info{};
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR;
}

// Shown again until the name has the type's extension or the user agreed
// to the corrected one.
char* ShowUntilAccepted(HINSTANCE instance, HWND owner, const char* initialName) {
    FillRecord(instance, owner);
    SplitInitialName(initialName);
    BuildFilter();

    while (true) {
        fileDialog.ofn.Flags |= kFlagsPerShowing;
        if (!GetSaveFileName(&fileDialog.ofn)) {
            ReleaseHook();
            return nullptr;
        }
        fileDialog.ofn.lpstrInitialDir = nullptr;
        if (MatchFilterExtension() >= 0) break;

        char enteredExtension[NAME_MAX + 1];
        ReplaceExtension(enteredExtension, sizeof enteredExtension);
        int answer = ShowFormattedMessage({instance, owner}, idsWrongExtension, MB_YESNO | MB_ICONQUESTION,
                                          {enteredExtension, fileDialog.fileTitle});
        if (answer != IDYES) {
            CopyBounded(fileDialog.pathBuffer, fileDialog.fileTitle, sizeof fileDialog.pathBuffer);
            continue;
        }
        // An existing file is left to the dialog's own overwrite question.
        if (!FileExists(fileDialog.pathBuffer)) break;
    }
    ReleaseHook();
    return fileDialog.pathBuffer;
}

}  // namespace

char* RunFileDialog(HINSTANCE instance, HWND owner, const char* initialName, std::uint16_t& interlace,
                    const ExtraDialogControls* extra) {
    fileDialog.interlace = interlace;
    fileDialog.extra = extra;
    char* chosen = ShowUntilAccepted(instance, owner, initialName);
    fileDialog.extra = nullptr;
    interlace = fileDialog.interlace;
    return chosen;
}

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
        } else if (wParam == cmb1 && HIWORD(lParam) == CBN_SELCHANGE)
            TypeChanged(dialog);
    }
    return 0;
}
