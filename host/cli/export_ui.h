// The UI of one export run by the command: the boxes and the save dialog
// go to a terminal dialogue or, without a terminal, to the non-interactive
// backend.  On the dialog's first showing the command's own choices (the
// name from -o, the Interlace box) are entered first, as a user would.
// The overwrite question is never answered Yes without a person or --yes;
// with --yes it is not shown, and the export says it replaced the file.
// A box that is not asked is written to standard error in one piece.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/hostlib/save_dialog_answers.h"
#include "win16/backends.h"

namespace ham4q::cli {

struct ExportUiOptions {
    bool terminal = false;  // ask a person on the terminal
    bool yes = false;       // answer every question Yes or OK
    bool quiet = false;     // show only error boxes when not asking
    std::vector<win16::UserAction> presets;
    // Set when the user chose the picture's size: the module's size
    // warning is answered OK with this line printed.
    std::string sizeWarningReason;
    // One of several inputs, named so: the size warning, when not asked,
    // is told in one line.
    bool batch = false;
    std::string input;
};

class ExportUi final : public win16::UiBackend {
  public:
    explicit ExportUi(ExportUiOptions options);
    int AnswerMessageBox(const win16::MessageBoxInfo& box) override;
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override;

    bool overwriteRefused() const { return record_.overwriteRefused(); }
    // A file error's reason was printed before an error box.
    bool fileErrorTold() const { return !fileError_.empty(); }
    // That file error: "PATH: REASON".
    const std::string& fileError() const { return fileError_; }
    bool dialogShown() const { return record_.dialogShown(); }
    // A box was answered No or Cancel, or the Save dialog was left without
    // a box after it.
    bool declined() const { return declined_ || dialogLeftLast_; }
    // Why an export stopped when nothing else says so: the text of the
    // last box shown, on one line, or the Save dialog's Cancel when the
    // dialog came after it.
    const std::string& lastMessage() const;
    // The overwrite question was answered Yes without being shown (--yes).
    bool replacedUnasked() const { return replacedUnasked_; }
    // The file named in the save dialog when it was last left (its
    // directory and name field), with the extension the module gave it
    // when the user agreed to its corrected name.
    std::string chosenPath() const { return record_.chosenPath(); }

  private:
    // A box that is not asked, on standard error as the command tells it.
    void Transcribe(const win16::MessageBoxInfo& box) const;

    std::unique_ptr<win16::UiBackend> inner_;
    host::DialogPresets presets_;
    host::SaveDialogRecord record_;
    std::string fileError_;
    bool dialogLeftLast_ = false;  // no box since the dialog was last shown
    std::string sizeWarningReason_;
    bool quiet_ = false;
    bool asking_ = false;  // a person answers on the terminal
    bool yes_ = false;
    bool batch_ = false;
    std::string input_;
    bool replacedUnasked_ = false;
    bool declined_ = false;
};

}  // namespace ham4q::cli
