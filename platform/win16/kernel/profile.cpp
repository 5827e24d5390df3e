// The profile: entries written by the process, and the environment for
// those it did not write.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "kernel_internal.h"

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF.
std::string Upper(LPCSTR text) {
    std::string upper;
    for (const char* c = text; *c; ++c) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return upper;
}

// "[app] key" in one case, for the written entries.
std::string EntryName(LPCSTR app, LPCSTR key) { return Upper(app) + '\n' + Upper(key); }

// The app "My App" with the key "Path" gives MY_APP_PATH. Different names can share one variable,
// as "My-App" does with "My App".
std::string EnvironmentName(LPCSTR app, LPCSTR key) {
    std::string name = Upper(app) + '_' + Upper(key);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::map<std::string, std::string>& WrittenEntries() {
    static std::map<std::string, std::string> entries;
    return entries;
}

// A written entry hides the environment variable. The value is returned as a copy, so it stays
// good after the lock is released.
std::optional<std::string> Entry(LPCSTR app, LPCSTR key) {
    if (!app || !key) return std::nullopt;
    std::lock_guard guard(win16::detail::LayerLock());
    auto it = WrittenEntries().find(EntryName(app, key));
    if (it != WrittenEntries().end()) return it->second;
    if (const char* value = std::getenv(EnvironmentName(app, key).c_str())) return std::string(value);
    return std::nullopt;
}

}  // namespace

extern "C" {

// The default serves only when there is no entry. Text without leading digits, such as "abc" or
// "-5", gives 0, and "12ab" gives 12.
UINT GetProfileInt(LPCSTR app, LPCSTR key, int defaultValue) {
    auto entry = Entry(app, key);
    if (!entry) return static_cast<UINT>(defaultValue);
    const char* c = entry->c_str();
    while (*c == ' ' || *c == '\t') ++c;
    unsigned long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        // Leaving here caps the result at 65535 and stops long digit strings before the
        // multiplication could overflow.
        if (value > 0xFFFF) return 0xFFFF;
    }
    return static_cast<UINT>(value);
}

// The text is cut to leave room for the terminator: "hello" with size 4 stores "hel" and returns
// 3.
int GetProfileString(LPCSTR app, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    auto entry = Entry(app, key);
    const std::string value = entry ? *entry : (defaultValue ? defaultValue : "");
    const std::size_t length = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// A null value erases the written entry, so an environment variable of that name shows through
// again.
BOOL WriteProfileString(LPCSTR app, LPCSTR key, LPCSTR value) {
    if (!app || !key) return FALSE;
    std::lock_guard guard(win16::detail::LayerLock());
    if (value)
        WrittenEntries()[EntryName(app, key)] = value;
    else
        WrittenEntries().erase(EntryName(app, key));
    return TRUE;
}

}  // extern "C"
