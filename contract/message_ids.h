// The module's strings a host answers or explains by number: a message box
// names the string it shows (win16::BoxString), so a host tells the boxes
// apart without reading their words.  The module's string table holds the
// texts under these numbers.
#pragma once

namespace ham4q::messages {

// OK / Cancel: the picture is not of one of the module's common sizes.
inline constexpr unsigned kSizeWarning = 16005;
// OK: the module was called by a host it does not serve.
inline constexpr unsigned kForeignHost = 20001;
// Yes / No, in the Save dialog: a name with an extension the file type does
// not allow.  Fields: the extension entered, the name it would be saved as.
inline constexpr unsigned kWrongExtension = 20006;
// OK: a file could not be written or closed.
inline constexpr unsigned kDiskError = 20012;
// The Save dialog's one file type: its description, then its patterns in
// parentheses ("Amiga HAM(*.HAM)").
inline constexpr unsigned kFileType = 20013;

}  // namespace ham4q::messages
