/*
 * Drives one showing of the dialog from its messages. Procedure fills the controls at the start
 * and afterwards lets the caller's hook answer before OwnHandling, which passes control
 * notifications to their handlers. The handlers share directory_, patterns_ and listing_;
 * FillLists rebuilds the listing and both boxes from the first two, so it has to follow a change
 * to either. PressOk turns the name field into a path, and Accept writes an approved path to the
 * caller's record and ends the dialog.
 */
#include "save_dialog.h"

#include <cstring>
#include <system_error>
#include <type_traits>

#include "../user/box_strings.h"
#include "control_text.h"
#include "win16/far.h"

namespace fs = std::filesystem;

namespace win16::commdlg {

namespace {

constexpr const char* kDefaultCaption = "Save As";
constexpr const char* kParentEntry = "[..]";

// The error_code overload does not throw for a file system error; a path that cannot be examined
// counts as no directory.
bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The entry of `entries` whose shown text is `shown`; of several with the
// same text, the one at the same rank among its equals.
const ListedEntry* EntryShownAs(const std::vector<ListedEntry>& entries, const std::string& shown, int rank) {
    // The && lowers rank only on an equal text. With README and Readme both shown as "readme",
    // rank 1 passes over README and returns Readme.
    for (const auto& entry : entries)
        if (entry.shown == shown && rank-- == 0) return &entry;
    return nullptr;
}

// How many entries before `index` of the list box show the same text.
int RankAmongEquals(HWND dialog, int id, int index, const std::string& text) {
    // The row number itself would not do as an index into the listing: in lst2 the parent entry
    // shifts the rows by one.
    int rank = 0;
    for (int i = 0; i < index; ++i)
        if (ItemEntry(dialog, id, LB_GETTEXTLEN, LB_GETTEXT, i) == text) ++rank;
    return rank;
}

void SetSelectedName(HWND dialog, const std::string& name) {
    SetDlgItemText(dialog, edt1, name.c_str());
    // Selects the whole text, so that typing replaces it.
    SendDlgItemMessage(dialog, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
}

}  // namespace

SaveDialog::SaveDialog(OPENFILENAME& ofn, fs::path startDirectory)
    : ofn_(ofn), directory_(std::move(startDirectory)), types_(ParseFilter(ofn.lpstrFilter)) {
    if (ofn_.Flags & OFN_ENABLEHOOK) hook_ = ResolveProc<std::remove_pointer_t<LPOFNHOOKPROC>>(ofn_.lpfnHook);
    // nFilterIndex counts from 1 and type_ from 0: index 2 selects types_[1]. An index of 0 or
    // past the list leaves type_ as it was.
    if (ofn_.nFilterIndex >= 1 && ofn_.nFilterIndex <= types_.size()) type_ = static_cast<int>(ofn_.nFilterIndex) - 1;
    patterns_ = types_.empty() ? "*.*" : types_[type_].patterns;
}

BOOL SaveDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The hook sees the controls filled, as it does with the real dialog.
        Initialise(dialog);
        if (hook_) {
            // At this message the hook gets the record's far address in place of lParam, and its
            // result is not used.
            FarMapping record(ofn_);
            hook_(dialog, message, wParam, static_cast<LPARAM>(record.address()));
        }
        return TRUE;
    }
    // A nonzero answer from the hook ends the handling, so it can keep any later message from the
    // dialog, OK included.
    if (hook_ && hook_(dialog, message, wParam, lParam) != 0) return TRUE;
    return OwnHandling(dialog, message, wParam, lParam);
}

BOOL SaveDialog::OwnHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COMMAND) return FALSE;
    // In this message wParam is the control's id and the high word of lParam its notification
    // code.
    WORD notification = HIWORD(lParam);
    switch (wParam) {
        case IDOK: PressOk(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, FALSE); return TRUE;
        case lst1:
            if (notification == LBN_SELCHANGE || notification == LBN_DBLCLK)
                OpenFileEntry(dialog, notification == LBN_DBLCLK);
            return TRUE;
        case lst2:
            if (notification == LBN_DBLCLK) OpenDirectoryEntry(dialog);
            return TRUE;
        case cmb1:
            if (notification == CBN_SELCHANGE) SelectType(dialog);
            return TRUE;
        case cmb2:
            if (notification == CBN_SELCHANGE) ChangeDirectory(dialog, directory_.root_path());
            return TRUE;
        default: return FALSE;
    }
}

void SaveDialog::Initialise(HWND dialog) {
    SetWindowText(dialog, ofn_.lpstrTitle && *ofn_.lpstrTitle ? ofn_.lpstrTitle : kDefaultCaption);
    FillTypes(dialog);
    AddItemString(dialog, cmb2, CB_ADDSTRING, "/");
    SendDlgItemMessage(dialog, cmb2, CB_SETCURSEL, 0, 0);
    FillLists(dialog);

    // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its
    // end.
    std::size_t length = strnlen(ofn_.lpstrFile, ofn_.nMaxFile);
    SetSelectedName(dialog, std::string(ofn_.lpstrFile, length));

    if (!(ofn_.Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dialog, pshHelp), SW_HIDE);
    if (ofn_.Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dialog, chx1), SW_HIDE);
    // Set even when the box is hidden, because Accept reads the box back into the flag.
    SendDlgItemMessage(dialog, chx1, BM_SETCHECK, (ofn_.Flags & OFN_READONLY) ? 1 : 0, 0);
    SetFocus(GetDlgItem(dialog, edt1));
}

void SaveDialog::FillTypes(HWND dialog) {
    for (const auto& type : types_) AddItemString(dialog, cmb1, CB_ADDSTRING, type.description);
    if (!types_.empty()) SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(type_), 0);
}

void SaveDialog::FillLists(HWND dialog) {
    listing_ = ListDirectory(directory_.string(), patterns_);
    SendDlgItemMessage(dialog, lst1, LB_RESETCONTENT, 0, 0);
    for (const auto& file : listing_.files) AddItemString(dialog, lst1, LB_ADDSTRING, file.shown);
    SendDlgItemMessage(dialog, lst2, LB_RESETCONTENT, 0, 0);
    // The root has no parent to offer. Elsewhere this entry is there even if the directory cannot
    // be read, which leaves a way back.
    if (directory_ != directory_.root_path()) AddItemString(dialog, lst2, LB_ADDSTRING, kParentEntry);
    for (const auto& sub : listing_.directories) AddItemString(dialog, lst2, LB_ADDSTRING, "[" + sub.shown + "]");
    SetDlgItemText(dialog, stc1, directory_.string().c_str());
}

void SaveDialog::ChangeDirectory(HWND dialog, const fs::path& directory) {
    // directory_ is kept without a trailing separator, since the parent_path of "/a/b/" is "/a/b"
    // and the parent entry would not go up a level.
    directory_ = directory.lexically_normal();
    // lexically_normal keeps a trailing separator ("/a/b/" from "/a/b/c/..").
    if (directory_.has_relative_path() && !directory_.has_filename()) directory_ = directory_.parent_path();
    FillLists(dialog);
}

void SaveDialog::SelectType(HWND dialog) {
    LRESULT selection = SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0);
    if (selection < 0 || static_cast<std::size_t>(selection) >= types_.size()) return;
    // The type in use chosen again changes nothing: the directory is not
    // listed again.
    if (selection == type_) return;
    type_ = static_cast<int>(selection);
    patterns_ = types_[type_].patterns;
    // A pattern in the name field follows the new type; a plain name such as "photo.bmp" stays as
    // typed.
    if (HasWildcards(ItemText(dialog, edt1))) SetSelectedName(dialog, patterns_);
    FillLists(dialog);
}

void SaveDialog::PressOk(HWND dialog) {
    std::string name = ItemText(dialog, edt1);
    if (name.empty()) return;
    fs::path full = (directory_ / name).lexically_normal();  // an absolute name replaces directory_

    std::string last = fs::path(name).filename().string();
    if (HasWildcards(last)) {
        fs::path where = full.parent_path();
        if (!IsDirectory(where)) return ShowPathMissing(dialog, where);
        // Set before ChangeDirectory, which lists the files by patterns_.
        patterns_ = last;
        ChangeDirectory(dialog, where);
        SetSelectedName(dialog, patterns_);
        return;
    }
    if (IsDirectory(full)) {
        ChangeDirectory(dialog, full);
        SetSelectedName(dialog, patterns_);
        return;
    }
    // What is left with a trailing separator names a directory that was not found, not a file to
    // save.
    if (!full.has_filename()) return ShowPathMissing(dialog, full);

    std::string fileName = full.filename().string();
    // Any dot counts as an extension: with default "bmp", "photo" becomes "photo.bmp" while
    // "photo.v2" stays. This comes before the overwrite question, which must ask about the final
    // name.
    if (fileName.find('.') == std::string::npos && ofn_.lpstrDefExt && *ofn_.lpstrDefExt)
        full.replace_filename(fileName + "." + ofn_.lpstrDefExt);
    if ((ofn_.Flags & OFN_PATHMUSTEXIST) && !IsDirectory(full.parent_path()))
        return ShowPathMissing(dialog, full.parent_path());
    if ((ofn_.Flags & OFN_OVERWRITEPROMPT) && Exists(full) && !ConfirmOverwrite(dialog, full)) {
        SendDlgItemMessage(dialog, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
        return;
    }
    Accept(dialog, full);
}

void SaveDialog::OpenFileEntry(HWND dialog, bool pressOk) {
    int index = static_cast<int>(SendDlgItemMessage(dialog, lst1, LB_GETCURSEL, 0, 0));
    std::string shown = ItemEntry(dialog, lst1, LB_GETTEXTLEN, LB_GETTEXT, index);
    // Also the way out when nothing is selected, as ItemEntry gives an empty text for index -1.
    if (shown.empty()) return;
    // The list shows names in lower case; the name field gets the real one.
    const ListedEntry* entry = EntryShownAs(listing_.files, shown, RankAmongEquals(dialog, lst1, index, shown));
    SetSelectedName(dialog, entry ? entry->name : shown);
    // Goes through Procedure rather than straight to PressOk, so the hook sees a double click as
    // an OK press.
    if (pressOk) Procedure(dialog, WM_COMMAND, IDOK, 0);
}

void SaveDialog::OpenDirectoryEntry(HWND dialog) {
    int index = static_cast<int>(SendDlgItemMessage(dialog, lst2, LB_GETCURSEL, 0, 0));
    std::string shown = ItemEntry(dialog, lst2, LB_GETTEXTLEN, LB_GETTEXT, index);
    // Tested before the brackets are stripped, because ".." is not among the listed directories
    // and would find no entry.
    if (shown == kParentEntry) return ChangeDirectory(dialog, directory_.parent_path());
    if (shown.size() < 3 || shown.front() != '[' || shown.back() != ']') return;
    shown = shown.substr(1, shown.size() - 2);
    const ListedEntry* entry =
        EntryShownAs(listing_.directories, shown, RankAmongEquals(dialog, lst2, index, "[" + shown + "]"));
    if (entry) ChangeDirectory(dialog, directory_ / entry->name);
}

void SaveDialog::Accept(HWND dialog, const fs::path& path) {
    std::string full = path.string();
    std::string title = path.filename().string();
    bool titleFits = !ofn_.lpstrFileTitle || ofn_.nMaxFileTitle == 0 || title.size() < ofn_.nMaxFileTitle;
    // Both sizes leave room for the terminator and are tested before anything is copied, so a
    // buffer that is too small leaves the record unchanged.
    if (full.size() >= ofn_.nMaxFile || !titleFits) {
        error_ = FNERR_BUFFERTOOSMALL;
        EndDialog(dialog, FALSE);
        return;
    }
    std::memcpy(ofn_.lpstrFile, full.c_str(), full.size() + 1);
    if (ofn_.lpstrFileTitle && ofn_.nMaxFileTitle > 0)
        std::memcpy(ofn_.lpstrFileTitle, title.c_str(), title.size() + 1);
    std::size_t nameAt = full.size() - title.size();
    std::size_t dot = title.rfind('.');
    ofn_.nFileOffset = static_cast<UINT>(nameAt);
    // For "/a/photo.bmp" the name starts at 3 and the extension at 3 + 5 + 1 = 9. Without a dot
    // the offset is that of the terminator.
    ofn_.nFileExtension = static_cast<UINT>(dot == std::string::npos ? full.size() : nameAt + dot + 1);
    if (!types_.empty()) ofn_.nFilterIndex = static_cast<DWORD>(type_ + 1);
    if (SendDlgItemMessage(dialog, chx1, BM_GETCHECK, 0, 0))
        ofn_.Flags |= OFN_READONLY;
    else
        ofn_.Flags &= ~static_cast<DWORD>(OFN_READONLY);
    EndDialog(dialog, TRUE);
}

// The callers return after this without ending the dialog, so the typed name stays for correction.
void SaveDialog::ShowPathMissing(HWND dialog, const fs::path& directory) {
    std::string text = directory.string() + "\rPath does not exist.\rPlease verify the correct path was given.";
    user::ShowMessageBox(dialog, text, kDefaultCaption, MB_OK | MB_ICONEXCLAMATION,
                         {0, kPromptPathMissing, {directory.string()}});
}

bool SaveDialog::ConfirmOverwrite(HWND dialog, const fs::path& path) {
    std::string text = path.string() + " already exists.\rDo you want to replace it?";
    // Any answer but Yes counts as a refusal.
    return user::ShowMessageBox(dialog, text, kDefaultCaption, MB_YESNO | MB_ICONEXCLAMATION,
                                {0, kPromptReplaceFile, {path.string()}}) == IDYES;
}

}  // namespace win16::commdlg
