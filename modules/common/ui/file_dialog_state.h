// The save dialog's one record and the routines that work on it; the hook
// reaches the dialog's data through it without arguments.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "win16/windows.h"

namespace ham4q {

// The type box's text is read into a buffer of this many characters.
inline constexpr int kTypeTextChars = 320;
// The pattern list behind the default extension in typeArea.
inline constexpr int kTypePatternAt = 6;
inline constexpr int kTypePatternChars = 256;

struct FileDialogState {
    OPENFILENAME ofn{};
    // Paths and names hold whatever this platform's file system accepts.
    char pathBuffer[PATH_MAX] = {};
    char fileTitle[NAME_MAX + 1] = {};
    char initialDir[PATH_MAX] = {};
    char titleBuffer[32] = {};  // stays empty: the hook sets the caption
    char filterBuffer[512] = {};
    // "*.HAM" cut to five characters (the default extension from its third
    // character on), then at kTypePatternAt the lower-case pattern list.
    char typeArea[kTypePatternAt + kTypePatternChars + 1] = {};
    // The Interlace box: shown as given, taken from the box on every OK.
    std::uint16_t interlace = 0;
    // The module's own controls beside Interlace, if it has any.
    const struct ExtraDialogControls* extra = nullptr;
};

extern FileDialogState fileDialog;

// Filter pairs from string 20013 into filterBuffer.
void BuildFilter();
// The number of the first filter pair whose patterns hold the extension of
// pathBuffer's file name, or -1.
int MatchFilterExtension();
// Gives pathBuffer and fileTitle the default extension; the replaced
// extension (or "None") goes to oldExtension, cut to its size.
void ReplaceExtension(char* oldExtension, std::size_t size);
// The default extension and the type's pattern list from the type box.
void UpdateDefaultExtension(HWND dialog);

}  // namespace ham4q
