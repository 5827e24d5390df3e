// What a host reads from the module's Save dialog and its questions, and
// the choices it enters there as a user would.  The command and the GIMP
// plug-in both answer the dialog this way: they type the output's whole
// path into the name field, set the module's own controls, and keep track
// of the file the dialog was finally left with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win16/ui_backend.h"

namespace ham4q::host {

// The boxes are told apart by the string they show (win16::BoxString),
// never by their words.

// The common Save dialog's question before it replaces a file.
bool IsOverwriteQuestion(const win16::MessageBoxInfo& box);

// The module's warning about a picture that is not of a standard size.
bool IsSizeWarning(const win16::MessageBoxInfo& box);

// The name the module offers in its question about a name with another
// extension, or none for any other box.
std::optional<std::string> CorrectedName(const win16::MessageBoxInfo& box);

// The answers a host settles before an export, each for one kind of box;
// an unset one leaves the box to whoever answers the rest.
struct SessionPresets {
    std::optional<bool> replaceFile;    // the Save dialog's replace question: Yes or No
    std::optional<bool> sizeWarning;    // the module's size warning: OK or Cancel
    std::optional<bool> correctedName;  // the module's offer of a corrected name: Yes or No
};

// The preset answer for this box, or none.
std::optional<int> PresetAnswer(const SessionPresets& presets, const win16::MessageBoxInfo& box);

// A box's text on one line: line breaks become spaces, runs of spaces one.
std::string OneLine(std::string text);

// Follows one export's Save dialog and boxes: the file named when the
// dialog was last left, the last box's text, and whether a replacement
// was refused.
class SaveDialogRecord {
  public:
    // Every showing of the dialog, before it is answered.
    void Saw(const win16::DialogView& dialog);
    // Every box, with the answer it got.
    void Answered(const win16::MessageBoxInfo& box, int answer);

    // The dialog's directory and name field, with the extension the module
    // gave the name when its corrected name was agreed to.
    std::string chosenPath() const;
    bool dialogShown() const { return dialogShown_; }
    bool overwriteRefused() const { return overwriteRefused_; }
    // The text of the last box, on one line: why an export stopped when
    // nothing else says so.
    const std::string& lastMessage() const { return lastMessage_; }

  private:
    bool dialogShown_ = false;
    bool overwriteRefused_ = false;
    std::string directory_;
    std::string name_;
    std::string lastMessage_;
};

// Actions entered on the first showing of the first dialog, one per
// action asked, before anything else answers it.  They are made when that
// showing is first seen, so that they can depend on how the dialog came
// up.
class DialogPresets {
  public:
    using Maker = std::function<std::vector<win16::UserAction>(const win16::DialogView&)>;
    explicit DialogPresets(Maker make) : make_(std::move(make)) {}
    explicit DialogPresets(std::vector<win16::UserAction> actions)
        : make_([actions = std::move(actions)](const win16::DialogView&) { return actions; }) {}

    // The next preset action for this view, or none when they are used up
    // or the view is of another dialog.
    std::optional<win16::UserAction> Next(const win16::DialogView& dialog);

  private:
    Maker make_;
    std::vector<win16::UserAction> actions_;
    std::size_t given_ = 0;
    HWND dialog_ = 0;
    bool started_ = false;
};

}  // namespace ham4q::host
