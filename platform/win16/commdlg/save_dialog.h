// One run of the Save dialog: fills its controls, hands every message to
// the caller's hook first, and does what the dialog does with the name
// field, the lists and the type box.  It keeps a current directory of its
// own and never changes the process's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "directory_listing.h"
#include "file_patterns.h"
#include "win16/windows.h"

namespace win16::commdlg {

class SaveDialog {
  public:
    SaveDialog(OPENFILENAME& ofn, std::filesystem::path startDirectory);

    // The dialog procedure for the dialog manager.
    BOOL Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    const std::filesystem::path& directory() const { return directory_; }
    // Set when the dialog ended with an error instead of a choice.
    DWORD error() const { return error_; }

  private:
    BOOL OwnHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND dialog);
    void FillTypes(HWND dialog);
    void FillLists(HWND dialog);
    void ChangeDirectory(HWND dialog, const std::filesystem::path& directory);
    void SelectType(HWND dialog);

    void PressOk(HWND dialog);
    void OpenFileEntry(HWND dialog, bool pressOk);
    void OpenDirectoryEntry(HWND dialog);
    void Accept(HWND dialog, const std::filesystem::path& path);
    void ShowPathMissing(HWND dialog, const std::filesystem::path& directory);
    bool ConfirmOverwrite(HWND dialog, const std::filesystem::path& path);

    OPENFILENAME& ofn_;
    LPOFNHOOKPROC hook_ = nullptr;
    std::filesystem::path directory_;
    std::vector<FilterPair> types_;
    int type_ = 0;
    std::string patterns_;
    DirectoryListing listing_;
    DWORD error_ = 0;
};

}  // namespace win16::commdlg
