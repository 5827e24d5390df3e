// The save dialog's record and the routines that work on it: the file
// type's filter pair and the test of a path's extension against the
// filter's patterns; the selected type's default extension, and bringing a
// name to it.
#include "modules/common/ui/file_dialog_state.h"

#include <algorithm>
#include <cstring>

#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/file_dialog_text.h"

namespace ham4q {

FileDialogState fileDialog;

namespace {

bool IsBlank(char c) { return c != '\0' && std::strchr(" \t\r\n\v\f", c) != nullptr; }

// A pattern such as "*.HAM" names the extension from its third character on.
bool PatternNamesExtension(const char* pattern, const char* extension) {
    return std::strlen(pattern) >= 2 && std::strcmp(pattern + 2, extension) == 0;
}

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
    std::size_t room = std::min<std::size_t>(capacity - 1 - static_cast<std::size_t>(name - buffer), NAME_MAX);
    if (tail > room) return;  // no extension of the type fits at all
    if (static_cast<std::size_t>(stemEnd - name) + tail > room) stemEnd = name + (room - tail);
    *stemEnd = '.';
    std::memcpy(stemEnd + 1, extension, tail);  // with its NUL
}

}  // namespace

void BuildFilter() {
    char* buffer = fileDialog.filterBuffer;
    constexpr std::size_t capacity = sizeof fileDialog.filterBuffer;
    int length = LoadString(fileDialog.ofn.hInstance, idsFileType, buffer, 256);
    std::size_t at = static_cast<std::size_t>(length > 0 ? length : 0) + 1;
    buffer[at - 1] = '\0';
    if (const char* open = std::strrchr(buffer, '(')) {
        // Room stays for the pattern's NUL and the two NULs that end the list.
        for (const char* c = open + 1; *c && *c != ')' && at < capacity - 3; ++c)
            if (!IsBlank(*c)) buffer[at++] = *c;
        buffer[at++] = '\0';
    }
    buffer[at++] = '\0';
    buffer[at++] = '\0';
    fileDialog.ofn.lpstrFilter = buffer;
}

int MatchFilterExtension() {
    const char* filter = fileDialog.ofn.lpstrFilter;
    // Only the file name's dot counts: directories may have dots too.
    const char* dot = std::strrchr(FileNamePart(fileDialog.pathBuffer), '.');
    if (!filter || !dot) return -1;
    char extension[NAME_MAX + 1];
    CopyBounded(extension, dot + 1, sizeof extension);
    AnsiUpper(extension);

    int number = 0;
    for (const char* pair = filter; *pair; ++number) {
        const char* patterns = pair + std::strlen(pair) + 1;
        char copy[kTypePatternChars + 1];
        CopyBounded(copy, patterns, sizeof copy);
        AnsiUpper(copy);
        if (PatternNamesExtension(copy, extension)) return number;
        for (char* piece = copy; piece;) {
            char* next = std::strchr(piece, ';');
            if (next) *next++ = '\0';
            if (PatternNamesExtension(piece, extension)) return number;
            piece = next;
        }
        pair = patterns + std::strlen(patterns) + 1;
    }
    return -1;
}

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
