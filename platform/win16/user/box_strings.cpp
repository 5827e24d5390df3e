#include "box_strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

namespace win16::user {

namespace {

// A string table's entries hold at most 255 characters.
constexpr std::size_t kLongestString = 255;

// Kept in place: noting a string takes no memory, so LoadString cannot
// fail for it.
struct LoadedString {
    HINSTANCE instance = 0;
    UINT id = 0;
    std::size_t length = 0;
    char text[kLongestString];

    std::string_view Text() const { return {text, length}; }
};

// Enough for a box's text, its caption and the strings a dialog loaded
// just before it.
constexpr std::size_t kStringsKept = 16;

struct StringLog {
    std::mutex lock;
    std::array<LoadedString, kStringsKept> strings{};
    std::size_t noted = 0;  // the newest is at (noted - 1) % kStringsKept

    // The i-th newest, i < Count().
    const LoadedString& Newest(std::size_t i) const { return strings[(noted - 1 - i) % kStringsKept]; }
    std::size_t Count() const { return std::min(noted, kStringsKept); }
};

StringLog& Log() {
    static StringLog log;
    return log;
}

// The length of the field's conversion after its '%' (flags, width,
// 'l' and the type letter), or 0 when it is no field.
std::size_t FieldLength(std::string_view spec) {
    std::size_t at = 0;
    while (at < spec.size() && (spec[at] == '-' || spec[at] == '#' || spec[at] == '0')) ++at;
    while (at < spec.size() && std::isdigit(static_cast<unsigned char>(spec[at]))) ++at;
    if (at < spec.size() && (spec[at] == 'l' || spec[at] == 'L')) ++at;
    if (at >= spec.size()) return 0;
    switch (spec[at]) {
        case 's':
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'c': return at + 1;
        default: return 0;
    }
}

bool MatchFrom(std::string_view format, std::string_view text, std::vector<std::string>& fields) {
    while (!format.empty()) {
        if (format[0] != '%') {
            if (text.empty() || text[0] != format[0]) return false;
            format.remove_prefix(1);
            text.remove_prefix(1);
            continue;
        }
        if (format.size() > 1 && format[1] == '%') {
            if (text.empty() || text[0] != '%') return false;
            format.remove_prefix(2);
            text.remove_prefix(1);
            continue;
        }
        const std::size_t length = FieldLength(format.substr(1));
        if (length == 0) {  // a lone '%' stands for itself
            if (text.empty() || text[0] != '%') return false;
            format.remove_prefix(1);
            text.remove_prefix(1);
            continue;
        }
        const std::string_view rest = format.substr(1 + length);
        for (std::size_t taken = 0; taken <= text.size(); ++taken) {
            fields.emplace_back(text.substr(0, taken));
            if (MatchFrom(rest, text.substr(taken), fields)) return true;
            fields.pop_back();
        }
        return false;
    }
    return text.empty();
}

bool HasField(std::string_view format) {
    for (std::size_t at = 0; at + 1 < format.size(); ++at)
        if (format[at] == '%') {
            if (format[at + 1] == '%')
                ++at;
            else if (FieldLength(format.substr(at + 1)) != 0)
                return true;
        }
    return false;
}

}  // namespace

void NoteLoadedString(HINSTANCE instance, UINT id, std::string_view text) {
    StringLog& log = Log();
    std::lock_guard guard(log.lock);
    LoadedString& entry = log.strings[log.noted % kStringsKept];
    ++log.noted;
    entry.instance = instance;
    entry.id = id;
    entry.length = std::min(text.size(), kLongestString);
    std::memcpy(entry.text, text.data(), entry.length);
}

bool MatchFormat(std::string_view format, std::string_view text, std::vector<std::string>& fields) {
    fields.clear();
    if (MatchFrom(format, text, fields)) return true;
    fields.clear();
    return false;
}

BoxString IdentifyBoxText(const std::string& text) {
    StringLog& log = Log();
    std::lock_guard guard(log.lock);
    try {
        // The string itself first, the newest load of it.
        for (std::size_t i = 0; i < log.Count(); ++i) {
            const LoadedString& entry = log.Newest(i);
            if (entry.length != 0 && entry.Text() == text) return {entry.instance, entry.id, {}};
        }
        for (std::size_t i = 0; i < log.Count(); ++i) {
            const LoadedString& entry = log.Newest(i);
            std::vector<std::string> fields;
            if (HasField(entry.Text()) && MatchFormat(entry.Text(), text, fields))
                return {entry.instance, entry.id, std::move(fields)};
        }
    } catch (const std::bad_alloc&) {
        // Without memory for the fields the box is shown unnamed.
    }
    return {};
}

}  // namespace win16::user
