// The UI backend seam: who answers message boxes and modal dialogs.
//
// USER hands every modal interaction to the installed backend.  A message
// box is answered in one call.  A dialog is driven action by action: after
// the dialog is built (and after each user action and the messages it
// caused have been processed), the modal loop shows the backend the
// dialog as it stands and asks for the next user action, which it turns
// into the messages a real dialog would send.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16 {

// The resource string a box shows, so that an answer can go by what the
// box is rather than by its words.  A module's box names the string that
// LoadString gave it, the text itself or the format a formatter filled;
// the platform's own prompts carry instance 0 and an id of kPrompt...
struct BoxString {
    HINSTANCE instance = 0;  // the module whose string table holds it
    UINT id = 0;             // 0: no string known
    // What went into the format's fields, in order; none for a plain text.
    std::vector<std::string> arguments;

    bool IsModuleString(UINT stringId) const { return instance != 0 && id == stringId; }
    bool IsPlatformPrompt(UINT promptId) const { return instance == 0 && id == promptId; }
};

// The common Save dialog's own prompts.  The argument is the directory
// that is missing, or the file that would be replaced.
inline constexpr UINT kPromptPathMissing = 1;
inline constexpr UINT kPromptReplaceFile = 2;

struct MessageBoxInfo {
    MessageBoxInfo() = default;
    MessageBoxInfo(HWND owner_, std::string caption_, std::string text_, UINT style_, BoxString source_ = {})
        : owner(owner_),
          caption(std::move(caption_)),
          text(std::move(text_)),
          style(style_),
          source(std::move(source_)) {}

    HWND owner = 0;
    std::string caption;
    std::string text;  // a carriage return is a line break
    UINT style = 0;
    BoxString source;
};

struct ControlView {
    int id = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX"
    DWORD style = 0;
    std::string text;
    bool visible = true;
    bool checked = false;            // check boxes
    std::vector<std::string> items;  // list and combo boxes
    int selection = -1;              // list and combo boxes
    RECT rect{};                     // screen coordinates
};

struct DialogView {
    HWND dialog = 0;
    HWND owner = 0;
    std::string caption;
    RECT rect{};  // screen coordinates
    std::vector<ControlView> controls;
    int showing = 0;  // how many actions this showing has already asked for

    const ControlView* Control(int id) const {
        for (const auto& control : controls)
            if (control.id == id) return &control;
        return nullptr;
    }
};

struct UserAction {
    enum class Kind {
        TypeText,     // replace the text of edit control `control` with `text`
        SetCheck,     // tick (checked) or untick check box `control`
        SelectItem,   // choose entry `index` of list or combo box `control`
        DoubleClick,  // double-click entry `index` of list box `control`
        PressButton,  // click push button `control`
        Click,        // left button down at `point`, in dialog client coordinates
        KeyEnter,
        KeyEscape,
    };
    Kind kind = Kind::KeyEnter;
    int control = 0;
    std::string text;
    bool checked = false;
    int index = 0;
    POINT point{};
};

class UiBackend {
  public:
    virtual ~UiBackend() = default;
    // Returns the ID (IDOK, IDCANCEL, IDYES, ...) of the button chosen.
    virtual int AnswerMessageBox(const MessageBoxInfo& box) = 0;
    // The next user action in a modal dialog.
    virtual UserAction NextDialogAction(const DialogView& dialog) = 0;
};

// The backend in force; by default the non-interactive one with no options.
WIN16_API void SetUiBackend(std::shared_ptr<UiBackend> backend);

}  // namespace win16
