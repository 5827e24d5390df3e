// Message boxes from the string table, and the About box.  Every box takes
// its texts from the module's instance and is owned by the host's main
// window; both come with the call.
#pragma once

#include <initializer_list>

#include "win16/windows.h"

namespace ham4q {

struct UiContext {
    HINSTANCE instance = 0;  // the module: strings and dialog templates
    HWND owner = 0;          // the host's main window
};

int ShowErrorMessage(const UiContext& ui, UINT stringId);
// 2 when the user chose Cancel, 1 otherwise.
int AskOkCancel(const UiContext& ui, UINT stringId);
// Fills string stringId with the texts for its "%s" and shows it.
int ShowFormattedMessage(const UiContext& ui, UINT stringId, UINT style, std::initializer_list<const char*> arguments);
void ShowAboutBox(const UiContext& ui);

}  // namespace ham4q
