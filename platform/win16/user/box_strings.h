// Which resource string a message box shows.  LoadString notes every
// string it copies out; MessageBox then looks for its text among the
// strings loaded last, as the string itself or as a format that a
// formatter filled, and names that string with its instance.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win16/ui_backend.h"

namespace win16::user {

// Notes a string LoadString copied out, as it was copied (cut to the
// caller's buffer).
void NoteLoadedString(HINSTANCE instance, UINT id, std::string_view text);

// The string behind a box's text, or an empty source when none of the
// strings loaded last gives it.
BoxString IdentifyBoxText(const std::string& text);

// The texts that fill the fields of `format` (%s, %d, %u, %x, %c, %ld
// and their flags and widths; %% is a percent sign) to give `text`;
// false when no filling gives it.  The first field takes the shortest
// text that lets the rest match.
WIN16_API bool MatchFormat(std::string_view format, std::string_view text, std::vector<std::string>& fields);

// MessageBox with the string it shows already known: the platform's own
// prompts.
int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT style, BoxString source);

}  // namespace win16::user
