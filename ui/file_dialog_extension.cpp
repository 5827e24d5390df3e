// The selected file type's default extension, and bringing a name to it.
#include <algorithm>
#include <cstring>

#include "resources/string_ids.h"
#include "ui/file_dialog_state.h"
#include "ui/file_dialog_text.h"

namespace ham4q {

namespace {

const char* DefaultExtension() {
    const char* extension = fileDialog.ofn.lpstrDefExt;
    return extension ? extension : "";
}

// Puts '.' and extension in place of the name's extension (or behind a name
// without one).  Should the result not fit the buffer or the file system's
// name length, the part before the dot is shortened: nothing is written
// past the buffer, and the name shown to the user is the one used.
void SetExtension(char* buffer, std::size_t capacity, const char* extension) {
    char* name = FileNamePart(buffer);
    char* dot = std::strrchr(name, '.');
    char* stemEnd = dot ? dot : name + std::strlen(name);
    std::size_t tail = 1 + std::strlen(extension);  // ".HAM"
    std::size_t room = std::min<std::size_t>(capacity - 1 - static_cast<std::size_t>(name - buffer),
                                             NAME_MAX);
    if (tail > room) return;  // no extension of the type fits at all
    if (static_cast<std::size_t>(stemEnd - name) + tail > room) stemEnd = name + (room - tail);
    *stemEnd = '.';
    std::memcpy(stemEnd + 1, extension, tail);  // with its NUL
}

}  // namespace

void ReplaceExtension(char* oldExtension, std::size_t size) {
    const char* dot = std::strrchr(FileNamePart(fileDialog.pathBuffer), '.');
    if (dot)
        CopyBounded(oldExtension, dot + 1, size);
    else
        LoadString(fileDialog.ofn.hInstance, idsNoExtension, oldExtension, static_cast<int>(size));
    SetExtension(fileDialog.pathBuffer, sizeof fileDialog.pathBuffer, DefaultExtension());
    SetExtension(fileDialog.fileTitle, sizeof fileDialog.fileTitle, DefaultExtension());
}

void UpdateDefaultExtension(HWND dialog) {
    char text[kTypeTextChars + 1];
    GetDlgItemText(dialog, cmb1, text, sizeof text);
    char* area = fileDialog.typeArea;
    std::memset(area, 0, sizeof fileDialog.typeArea);

    const char* open = std::strrchr(text, '(');
    const char* dot = open ? std::strchr(open, '.') : nullptr;
    if (dot) {
        // "*.HAM": five characters from the one before the dot.
        CopyBounded(area, dot - 1, 6);
        char* extension = area + 2;
        for (char stop : {'*', ';', ' ', ')'}) {
            if (char* cut = std::strchr(extension, stop)) {
                *cut = '\0';
                break;
            }
        }
        char* pattern = area + kTypePatternAt;
        CopyBounded(pattern, open + 1, kTypePatternChars + 1);
        AnsiLower(pattern);
        if (char* close = std::strrchr(pattern, ')')) *close = '\0';
    }
    fileDialog.ofn.lpstrDefExt = area + 2;
    LRESULT selection = SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0);
    fileDialog.ofn.nFilterIndex = selection < 0 ? 0 : static_cast<DWORD>(selection) + 1;
}

}  // namespace ham4q
