// Message boxes: handed to the UI backend, whose answer must be one of
// the box's buttons.
#include <algorithm>

#include "dialog_internal.h"
#include "win16/backends.h"

namespace win16 {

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

extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    win16::MessageBoxInfo box;
    box.owner = owner;
    box.text = text ? text : "";
    box.caption = caption ? caption : "Error";  // the platform's caption for none
    box.style = style;
    int answer = win16::user::CurrentBackendShared()->AnswerMessageBox(box);
    auto buttons = win16::MessageBoxButtons(style);
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
        return win16::DefaultMessageBoxButton(style);
    return answer;
}
