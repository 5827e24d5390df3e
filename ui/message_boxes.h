// Message boxes from the string table, and window placement.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "win16/windows.h"

namespace ham4q {

int ShowErrorMessage(UINT stringId);
// 2 when the user chose Cancel, 1 otherwise.
int AskOkCancel(UINT stringId);
// Fills string stringId with the texts for its "%s" and shows it.
int ShowFormattedMessage(HWND owner, UINT stringId, UINT style,
                         std::initializer_list<const char*> arguments);
void ShowAboutBox();
void CenterWindow(HWND window, UINT flags);

}  // namespace ham4q
