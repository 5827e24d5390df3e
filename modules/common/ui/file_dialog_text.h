// Small text steps shared by the save dialog's routines.
#pragma once

#include <cstddef>
#include <cstring>

namespace ham4q {

// Copies at most size - 1 characters and a NUL (size > 0).
inline void CopyBounded(char* destination, const char* source, std::size_t size) {
    std::size_t length = strnlen(source, size - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// The file name part of a path: after its last '/' or '\'.
inline char* FileNamePart(char* path) {
    char* name = path;
    for (char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

}  // namespace ham4q
