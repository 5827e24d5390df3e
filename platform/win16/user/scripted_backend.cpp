// The backend for tests: plays a script and records what it was shown.
#include <sstream>

#include "win16/backends.h"

namespace win16 {

namespace {

// Replays a queue of expected message boxes and dialog actions and notes where the program departs
// from it. The Expect calls append to steps_; AnswerMessageBox and NextDialogAction take from its
// front, so steps must be queued in the order the program will ask. What is shown goes into boxes_
// or views_ before it is checked. A departure is written to errors_ as text and answered with a
// cancel, so the program under test runs on.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out + "\"";
}

}  // namespace

void ScriptedBackend::ExpectMessageBox(BoxStep step) {
    Step entry;
    entry.isBox = true;
    entry.box = std::move(step);
    steps_.push_back(std::move(entry));
}

void ScriptedBackend::ExpectMessageBox(std::string caption, std::string text, UINT style, int answer) {
    ExpectMessageBox(BoxStep{std::move(caption), std::move(text), style, answer});
}

void ScriptedBackend::ExpectDialog(DialogStep step) {
    Step entry;
    entry.isBox = false;
    entry.dialog = std::move(step);
    steps_.push_back(std::move(entry));
}

void ScriptedBackend::ExpectDialogAction(UserAction action) {
    // With no caption to check and no chooser, the action goes to whichever dialog asks next.
    ExpectDialog(DialogStep{std::nullopt, std::move(action), nullptr});
}

int ScriptedBackend::AnswerMessageBox(const MessageBoxInfo& box) {
    boxes_.push_back(box);
    std::string shown = "message box " + Quoted(box.caption) + " " + Quoted(box.text);
    // A box that meets a dialog step leaves that step in the queue, so the dialog it was meant for
    // can still take it.
    if (steps_.empty() || !steps_.front().isBox) {
        errors_.push_back("unexpected " + shown + (steps_.empty() ? " after the script" : " (a dialog step was next)"));
        return IDCANCEL;
    }
    BoxStep step = std::move(steps_.front().box);
    steps_.pop_front();
    std::ostringstream error;
    // An expectation without a value is not checked. Mismatches are gathered into one error, and
    // the step is used up even when it fails.
    if (step.caption && *step.caption != box.caption)
        error << " caption: expected " << Quoted(*step.caption) << ", got " << Quoted(box.caption);
    if (step.text && *step.text != box.text)
        error << " text: expected " << Quoted(*step.text) << ", got " << Quoted(box.text);
    if (step.style && *step.style != box.style)
        error << " style: expected 0x" << std::hex << *step.style << ", got 0x" << box.style;
    if (!error.str().empty()) {
        errors_.push_back(shown + error.str());
        return IDCANCEL;
    }
    return step.answer;
}

UserAction ScriptedBackend::NextDialogAction(const DialogView& dialog) {
    views_.push_back(dialog);
    std::string shown = "dialog " + Quoted(dialog.caption) + " (action " + std::to_string(dialog.showing) + ")";
    if (steps_.empty() || steps_.front().isBox) {
        errors_.push_back("unexpected " + shown + (steps_.empty() ? " after the script" : " (a message box was next)"));
        return KeyEscape();
    }
    DialogStep step = std::move(steps_.front().dialog);
    steps_.pop_front();
    if (step.caption && *step.caption != dialog.caption) {
        errors_.push_back(shown + " caption: expected " + Quoted(*step.caption));
        return KeyEscape();
    }
    // A chooser is handed the dialog as shown and takes precedence over the fixed action.
    return step.choose ? step.choose(dialog) : step.action;
}

}  // namespace win16
