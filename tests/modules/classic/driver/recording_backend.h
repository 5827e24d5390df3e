// A UI backend for the export tests: message boxes get a set answer and
// are recorded; the save dialog records its Interlace box and either
// takes a typed path or is cancelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win16/ui_backend.h"
#include "win16/windows.h"

namespace ham4q::testing {

class RecordingBackend : public win16::UiBackend {
  public:
    int messageAnswer = IDOK;
    std::string savePath;          // empty: the dialog is cancelled
    std::function<void()> onSave;  // just before OK is pressed
    std::vector<std::string> messages;
    int dialogs = 0;
    bool interlaceShown = false;
    HWND dialogOwner = 0;   // of the first showing
    std::string nameShown;  // the name field of the first showing

    int AnswerMessageBox(const win16::MessageBoxInfo& box) override {
        messages.push_back(box.text);
        return messageAnswer;
    }
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        win16::UserAction action;
        if (dialog.showing == 0) {
            ++dialogs;
            if (const auto* box = dialog.Control(chx1)) interlaceShown = box->checked;
            if (const auto* name = dialog.Control(edt1)) nameShown = name->text;
            dialogOwner = dialog.owner;
        }
        if (savePath.empty()) {
            action.kind = win16::UserAction::Kind::KeyEscape;
        } else if (dialog.showing == 0) {
            action.kind = win16::UserAction::Kind::TypeText;
            action.control = edt1;
            action.text = savePath;
        } else {
            if (onSave) onSave();
            action.kind = win16::UserAction::Kind::PressButton;
            action.control = IDOK;
        }
        return action;
    }
};

}  // namespace ham4q::testing
