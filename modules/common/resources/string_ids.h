// Numbers of the module's strings and dialog templates.
#pragma once

namespace ham4q {

// StringTable writes these ids as plain numbers, except idsDiskError, so a changed value must be
// changed there too.
inline constexpr unsigned idsSizeWarning = 16005;
inline constexpr unsigned idsCaption = 20000;
inline constexpr unsigned idsForeignHost = 20001;
inline constexpr unsigned idsTypeLabel = 20003;
inline constexpr unsigned idsSaveCaption = 20005;
inline constexpr unsigned idsWrongExtension = 20006;
inline constexpr unsigned idsNoExtension = 20007;
inline constexpr unsigned idsDiskError = 20012;
inline constexpr unsigned idsFileType = 20013;

inline constexpr unsigned idAboutDialog = 16000;
// AssembleModule stores the save template under this number and FillRecord asks for it by the same
// one.
inline constexpr unsigned idSaveDialog = 21000;

}  // namespace ham4q
