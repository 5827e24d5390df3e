// String routines and string-table bundles.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "win16/string_bundle.h"
#include "win16/windows.h"

extern "C" {

// Copies, case-maps and formats C strings, and packs string tables into bundles. wvsprintf gathers
// its whole result in a std::string before copying it out, taking one argument slot per
// conversion. BuildStringBundles and StringFromBundle agree on one layout, sixteen entries of a
// length byte followed by that many characters, so an entry is reached by stepping over those
// before it.
LPSTR lstrcpy(LPSTR destination, LPCSTR source) { return std::strcpy(destination, source); }
LPSTR lstrcat(LPSTR destination, LPCSTR source) { return std::strcat(destination, source); }
int lstrlen(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR AnsiUpper(LPSTR text) {
    // toupper does not accept negative values other than EOF, so a char above 127 goes through
    // unsigned char first.
    for (char* c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

LPSTR AnsiLower(LPSTR text) {
    for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

// The argument list is an array of pointer-sized slots, one per conversion.
int wvsprintf(LPSTR output, LPCSTR format, const void* arguments) {
    const auto* slot = static_cast<const std::uintptr_t*>(arguments);
    std::string text;
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            text += *f;
            continue;
        }
        ++f;
        if (*f == '%') {
            text += '%';
            continue;
        }
        std::string spec = "%";
        while (*f == '-' || *f == '0') spec += *f++;
        while (std::isdigit(static_cast<unsigned char>(*f))) spec += *f++;
        // The 'l' stays out of spec because the integer cases narrow the slot to int or unsigned
        // before snprintf sees it.
        if (*f == 'l') ++f;
        char piece[64];
        switch (*f) {
            case 's': {
                const char* s = reinterpret_cast<const char*>(*slot++);
                std::string width = spec.substr(1);
                std::string value = s ? s : "";
                // Padding by hand keeps strings free of the limit of piece. For "%-5s" and "ab",
                // width is "-5", n is 5 and three spaces follow the text; "%5s" puts them in
                // front.
                if (!width.empty() && width[0] != '0') {
                    bool left = width[0] == '-';
                    std::size_t n = std::strtoul(width.c_str() + (left ? 1 : 0), nullptr, 10);
                    if (value.size() < n) {
                        std::string pad(n - value.size(), ' ');
                        value = left ? value + pad : pad + value;
                    }
                }
                text += value;
                break;
            }
            case 'd':
            case 'i':
                std::snprintf(piece, sizeof piece, (spec + "d").c_str(),
                              static_cast<int>(static_cast<std::intptr_t>(*slot++)));
                text += piece;
                break;
            case 'u':
            case 'x':
            case 'X':
                std::snprintf(piece, sizeof piece, (spec + *f).c_str(), static_cast<unsigned>(*slot++));
                text += piece;
                break;
            case 'c': text += static_cast<char>(*slot++); break;
            // The format ended inside a conversion; stepping back lets the loop's ++f land on the
            // terminator again, not past it.
            case '\0': --f; break;
            default: text += *f; break;
        }
    }
    std::memcpy(output, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // extern "C"

namespace win16 {

std::map<std::uint16_t, std::vector<std::uint8_t>> BuildStringBundles(
    const std::map<std::uint16_t, std::string>& strings) {
    std::map<std::uint16_t, std::map<unsigned, std::string>> grouped;
    for (const auto& [id, text] : strings) {
        // One byte holds the length, so a longer text is left out.
        if (text.size() > 255) continue;
        grouped[StringBundleNumber(id)][id % 16] = text;
    }
    std::map<std::uint16_t, std::vector<std::uint8_t>> bundles;
    for (const auto& [number, entries] : grouped) {
        std::vector<std::uint8_t>& bundle = bundles[number];
        // An absent id still takes a zero byte, which keeps later entries at their index. With
        // only "Hi" at index 3 the bundle is 0 0 0 2 H i and twelve zeros, 18 bytes.
        for (unsigned index = 0; index < 16; ++index) {
            auto it = entries.find(index);
            std::string text = it == entries.end() ? std::string() : it->second;
            bundle.push_back(static_cast<std::uint8_t>(text.size()));
            bundle.insert(bundle.end(), text.begin(), text.end());
        }
    }
    return bundles;
}

// The view points into the bundle's bytes and lives no longer than they do. An empty entry gives
// an empty view; nullopt means a truncated bundle or an index above 15.
std::optional<std::string_view> StringFromBundle(std::span<const std::uint8_t> bundle, unsigned index) {
    std::size_t at = 0;
    for (unsigned i = 0; i < 16; ++i) {
        if (at >= bundle.size()) return std::nullopt;
        std::size_t length = bundle[at++];
        if (length > bundle.size() - at) return std::nullopt;
        if (i == index) return std::string_view(reinterpret_cast<const char*>(bundle.data() + at), length);
        at += length;
    }
    return std::nullopt;
}

}  // namespace win16
