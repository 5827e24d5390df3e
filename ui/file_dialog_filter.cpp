// The file type's filter pair and the test of a path's extension against
// the filter's patterns.
#include <cstring>

#include "resources/string_ids.h"
#include "ui/file_dialog_state.h"
#include "ui/file_dialog_text.h"

namespace ham4q {

namespace {

bool IsBlank(char c) { return c != '\0' && std::strchr(" \t\r\n\v\f", c) != nullptr; }

// A pattern such as "*.HAM" names the extension from its third character on.
bool PatternNamesExtension(const char* pattern, const char* extension) {
    return std::strlen(pattern) >= 2 && std::strcmp(pattern + 2, extension) == 0;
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

}  // namespace ham4q
