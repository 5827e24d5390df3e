// GetSaveFileName: checks the caller's record, picks the template and the
// start directory, and runs the Save dialog modally; CommDlgExtendedError:
// why its last call returned FALSE.
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "../user/dialog_manager.h"
#include "save_dialog.h"
#include "save_template.h"

namespace fs = std::filesystem;

namespace {

DWORD lastError = 0;

void SetExtendedError(DWORD error) { lastError = error; }

// Where the last showing ended: the next one starts there unless the caller
// names an existing start directory.  Begins as the process's directory.
fs::path& DialogDirectory() {
    static fs::path directory = [] {
        std::error_code error;
        fs::path here = fs::current_path(error);
        return error ? fs::path("/") : here;
    }();
    return directory;
}

fs::path StartDirectory(LPCSTR initialDir) {
    if (initialDir && *initialDir) {
        fs::path wanted = (DialogDirectory() / initialDir).lexically_normal();
        std::error_code error;
        if (fs::is_directory(wanted, error)) {
            if (wanted.has_relative_path() && !wanted.has_filename()) wanted = wanted.parent_path();
            return wanted;
        }
    }
    return DialogDirectory();
}

DWORD CheckRecord(const OPENFILENAME* ofn) {
    if (!ofn) return CDERR_INITIALIZATION;
    if (ofn->lStructSize != OPENFILENAME_SIZE16) return CDERR_STRUCTSIZE;
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return CDERR_INITIALIZATION;
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook == 0) return CDERR_NOHOOK;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->hInstance) return CDERR_NOHINSTANCE;
        if (!ofn->lpTemplateName) return CDERR_NOTEMPLATE;
    }
    return 0;
}

// The dialog from its template to its end, for a checked record.
BOOL RunSaveDialog(OPENFILENAME* ofn) {
    using namespace win16::commdlg;
    std::optional<win16::DialogTemplate> dialogTemplate;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        DWORD error = 0;
        dialogTemplate = LoadDialogTemplate(ofn->hInstance, ofn->lpTemplateName, &error);
        if (!dialogTemplate) {
            SetExtendedError(error);
            return FALSE;
        }
    } else {
        dialogTemplate = BuiltInSaveTemplate();
    }

    SaveDialog dialog(*ofn, StartDirectory(ofn->lpstrInitialDir));
    int result = win16::RunModalDialog(*dialogTemplate, ofn->hwndOwner,
                                       [&dialog](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
                                           return dialog.Procedure(window, message, wParam, lParam);
                                       });
    DialogDirectory() = dialog.directory();
    if (result == -1) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    SetExtendedError(dialog.error());
    return result == TRUE && dialog.error() == 0 ? TRUE : FALSE;
}

}  // namespace

extern "C" BOOL GetSaveFileName(OPENFILENAME* ofn) {
    using namespace win16::commdlg;
    SetExtendedError(0);
    if (DWORD error = CheckRecord(ofn)) {
        SetExtendedError(error);
        return FALSE;
    }
    // Memory that runs out anywhere in the dialog (its template, its lists,
    // the hook's calls) fails it, with the platform's error for that.
    try {
        return RunSaveDialog(ofn);
    } catch (const std::bad_alloc&) {
        SetExtendedError(CDERR_MEMALLOCFAILURE);
        return FALSE;
    }
}

extern "C" DWORD CommDlgExtendedError(void) { return lastError; }
