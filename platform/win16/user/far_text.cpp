// Text at far addresses and in native buffers, for the text messages.
#include <algorithm>
#include <cstring>

#include "user_internal.h"

namespace win16::user {

std::string ReadFarText(FARPTR address) {
    std::string text;
    if (address == 0) return text;
    // Byte by byte, so that a text without its NUL inside the segment is
    // caught at the segment's limit instead of read past it.
    for (DWORD offset = OFFSETOF(address);; ++offset) {
        if (offset > 0xFFFF) FatalAppExit(0, "text at a far address runs past the end of its segment");
        char c = *static_cast<const char*>(MapFarToNative(MAKEFARPTR(SELECTOROF(address), offset), 1));
        if (c == '\0') return text;
        text += c;
    }
}

int WriteFarText(FARPTR address, int size, const std::string& text) {
    if (size <= 0) return 0;
    auto* buffer = static_cast<char*>(MapFarToNative(address, static_cast<DWORD>(size)));
    return CopyText(text, buffer, size);
}

int CopyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int n = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

}  // namespace win16::user
