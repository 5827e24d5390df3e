// RunFileDialog: the platform's Save dialog with the module's template and
// hook, shown again until the chosen name has the file type's extension or
// the user has agreed to the corrected name.
#include "ui/file_dialog.h"

#include <cstring>

#include "resources/string_ids.h"
#include "ui/file_dialog_state.h"
#include "ui/file_dialog_text.h"
#include "ui/message_boxes.h"

namespace ham4q {

FileDialogState fileDialog;

namespace {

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
