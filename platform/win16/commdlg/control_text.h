// Text in and out of dialog controls through the platform's messages,
// whose text arguments are far addresses.
#pragma once

#include <string>

#include "win16/windows.h"

namespace win16::commdlg {

std::string ItemText(HWND dialog, int id);
// LB_ADDSTRING or CB_ADDSTRING (addMessage) of one entry.
void AddItemString(HWND dialog, int id, UINT addMessage, const std::string& text);
// LB_GETTEXT or CB_GETLBTEXT of entry index; empty for a bad index.
std::string ItemEntry(HWND dialog, int id, UINT lengthMessage, UINT textMessage, int index);

}  // namespace win16::commdlg
