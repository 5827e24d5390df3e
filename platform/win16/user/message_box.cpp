// Message boxes: handed to the UI backend, whose answer must be one of
// the box's buttons.
#include <algorithm>

#include "box_strings.h"
#include "dialog_internal.h"
#include "win16/backends.h"

namespace win16 {

// The order matters: DefaultMessageBoxButton counts along it and falls back to the first. A type
// not listed here gets a lone OK.
std::vector<int> MessageBoxButtons(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int DefaultMessageBoxButton(UINT style) {
    auto buttons = MessageBoxButtons(style);
    // MB_DEFBUTTON2 is 0x100 and shifts down to 1, which in an MB_YESNO box is IDNO. In a box with
    // only OK, 1 is past the end and the first button is taken.
    std::size_t which = (style & MB_DEFMASK) >> 8;
    return which < buttons.size() ? buttons[which] : buttons.front();
}

const char* MessageBoxButtonName(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDABORT: return "Abort";
        case IDRETRY: return "Retry";
        case IDIGNORE: return "Ignore";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "?";
    }
}

// An empty name means that the style asks for none of these icons.
const char* MessageBoxIconName(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONSTOP: return "Stop";
        case MB_ICONQUESTION: return "Question";
        case MB_ICONEXCLAMATION: return "Warning";
        case MB_ICONINFORMATION: return "Information";
        default: return "";
    }
}

}  // namespace win16

namespace win16::user {

int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT style, BoxString source) {
    MessageBoxInfo box;
    box.owner = owner;
    box.text = text;
    box.caption = caption ? caption : "Error";  // the platform's caption for none
    box.style = style;
    box.source = std::move(source);
    int answer = CurrentBackendShared()->AnswerMessageBox(box);
    auto buttons = MessageBoxButtons(style);
    // An answer that is not on the box, such as IDCANCEL for MB_YESNO, is replaced by the default
    // button, so the caller only gets an id its style offers.
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) return DefaultMessageBoxButton(style);
    return answer;
}

}  // namespace win16::user

extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    // A null text becomes an empty one before it is looked up and shown; a null caption is passed
    // on for ShowMessageBox to replace.
    const std::string shown = text ? text : "";
    return win16::user::ShowMessageBox(owner, shown, caption, style, win16::user::IdentifyBoxText(shown));
}
