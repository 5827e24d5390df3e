// The three UI backends: a terminal dialogue for people, a non-interactive
// one for commands, and a scripted one for tests.  Install one with
// SetUiBackend (ui_backend.h).
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win16/ui_backend.h"

namespace win16 {

// The buttons of a message box style, left to right (MB_OK when the type
// is unknown), its default button (MB_DEFBUTTON1..3; the first when the
// number is past the last), and a button's label ("OK", "Cancel", ...).
WIN16_API std::vector<int> MessageBoxButtons(UINT style);
WIN16_API int DefaultMessageBoxButton(UINT style);
WIN16_API const char* MessageBoxButtonName(int id);
// "Stop", "Question", "Warning", "Information", or "" without an icon.
WIN16_API const char* MessageBoxIconName(UINT style);

// Talks to a person through text streams.  A message box shows its
// caption, icon word, text and buttons and reads the answer: a button's
// number, its first letter or its name, or an empty line for the default.
// A dialog asks for each visible edit control (labelled by the static text
// before it; an empty line keeps the current text) and each visible check
// box (yes/no), then presses Enter; a dialog with neither shows its texts
// and waits for an empty line.  At the end of the input a box answers
// Cancel, else No, else its default; a dialog gets Escape.
class WIN16_API TerminalBackend : public UiBackend {
  public:
    TerminalBackend(std::istream& in, std::ostream& out);
    int AnswerMessageBox(const MessageBoxInfo& box) override;
    UserAction NextDialogAction(const DialogView& dialog) override;

  private:
    bool ReadLine(std::string& line);
    void PromptDialog(const DialogView& dialog);

    std::istream& in_;
    std::ostream& out_;
    HWND planned_ = 0;              // the dialog the queued actions are for
    std::deque<UserAction> queue_;  // actions answered, not yet handed out
    int answersAfterEnd_ = 0;       // actions handed out after the input ended
};

struct NonInteractiveOptions {
    // Answer every box with Yes (or OK) instead of its default button.
    bool yesToAll = false;
    // Asked first for every box; an empty result leaves the box to the
    // rules above.
    std::function<std::optional<int>(const MessageBoxInfo&)> answer;
    // When set, every box's caption and text are written here.
    std::ostream* transcript = nullptr;
    // Applied, in order, on the first showing of the first dialog; every
    // showing then gets Enter, and Escape if it is still open after that.
    std::vector<UserAction> dialogActions;
};

// Never waits for anyone.
class WIN16_API NonInteractiveBackend : public UiBackend {
  public:
    NonInteractiveBackend() = default;
    explicit NonInteractiveBackend(NonInteractiveOptions options);
    int AnswerMessageBox(const MessageBoxInfo& box) override;
    UserAction NextDialogAction(const DialogView& dialog) override;

  private:
    struct Progress {
        bool appliesActions = false;
        std::size_t given = 0;  // actions answered in this showing
    };
    NonInteractiveOptions options_;
    int dialogsSeen_ = 0;
    std::map<HWND, Progress> progress_;  // per dialog being shown
};

// Plays a test's script: a queue of expected interactions, each with its
// answer.  Records every box and dialog view it is shown.  A box or dialog
// that does not match the next step, or comes after the last, is recorded
// in Errors() and answered with Cancel or Escape, so that the test ends.
class WIN16_API ScriptedBackend : public UiBackend {
  public:
    // A message box; each expectation that is set must match exactly.
    struct BoxStep {
        std::optional<std::string> caption;
        std::optional<std::string> text;
        std::optional<UINT> style;
        int answer = IDOK;
    };
    // One action in a dialog; `caption` (when set) must be the dialog's.
    // `choose`, when set, picks the action from the view instead of
    // `action`.
    struct DialogStep {
        std::optional<std::string> caption;
        UserAction action;
        std::function<UserAction(const DialogView&)> choose;
    };

    void ExpectMessageBox(BoxStep step);
    void ExpectMessageBox(std::string caption, std::string text, UINT style, int answer);
    void ExpectDialog(DialogStep step);
    void ExpectDialogAction(UserAction action);

    int AnswerMessageBox(const MessageBoxInfo& box) override;
    UserAction NextDialogAction(const DialogView& dialog) override;

    const std::vector<MessageBoxInfo>& Boxes() const { return boxes_; }
    const std::vector<DialogView>& Views() const { return views_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // Steps not yet played.
    std::size_t Pending() const { return steps_.size(); }

  private:
    struct Step {
        bool isBox = true;
        BoxStep box;
        DialogStep dialog;
    };
    std::deque<Step> steps_;
    std::vector<MessageBoxInfo> boxes_;
    std::vector<DialogView> views_;
    std::vector<std::string> errors_;
};

// Action builders, for scripts and options.
WIN16_API UserAction TypeText(int control, std::string text);
WIN16_API UserAction SetCheck(int control, bool checked);
WIN16_API UserAction SelectItem(int control, int index);
WIN16_API UserAction DoubleClick(int control, int index);
WIN16_API UserAction PressButton(int control);
WIN16_API UserAction ClickAt(int x, int y);
WIN16_API UserAction KeyEnter();
WIN16_API UserAction KeyEscape();

}  // namespace win16
