// Message boxes with texts from the module's string table, owned by the
// host's main window and captioned "Amiga HAM Export"; and the About box,
// dialog 16000 over the host's window, closed by Enter or a click, not by
// Escape.
#include "modules/common/ui/message_boxes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/center_window.h"

extern "C" __attribute__((visibility("default"))) std::int16_t ABOUTDLGPROC(std::uint16_t dialog, std::uint16_t message,
                                                                            std::uint16_t wParam, std::int32_t lParam);

namespace ham4q {

namespace {

constexpr int kTextSize = 256;
constexpr int kShortCaptionSize = 128;

int ShowStringBox(const UiContext& ui, UINT stringId, UINT style) {
    char text[kTextSize];
    char caption[kShortCaptionSize];
    LoadString(ui.instance, stringId, text, sizeof text);
    LoadString(ui.instance, idsCaption, caption, sizeof caption);
    return MessageBox(ui.owner, text, caption, style);
}

// Room for the whole formatted text: the format itself, every argument,
// and for each field its width and a number's digits.
std::size_t FormattedSize(const char* format, const std::vector<std::uintptr_t>& slots) {
    std::size_t size = std::strlen(format) + 1;
    std::size_t next = 0;
    for (const char* f = format; *f; ++f) {
        if (*f != '%' || *++f == '%') continue;
        if (*f == '\0') break;
        std::size_t width = 0;
        while (*f == '-' || *f == '0') ++f;
        while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<std::size_t>(*f++ - '0');
        if (*f == 'l') ++f;
        const char* argument = next < slots.size() ? reinterpret_cast<const char*>(slots[next]) : "";
        ++next;
        size += width + (*f == 's' && argument ? std::strlen(argument) : 12);
        if (*f == '\0') break;
    }
    return size;
}

std::size_t FieldCount(const char* format) {
    std::size_t count = 0;
    for (const char* f = format; *f; ++f)
        if (*f == '%') {
            if (f[1] == '%')
                ++f;
            else if (f[1] != '\0')
                ++count;
        }
    return count;
}

}  // namespace

int ShowErrorMessage(const UiContext& ui, UINT stringId) { return ShowStringBox(ui, stringId, MB_OK | MB_ICONSTOP); }

int AskOkCancel(const UiContext& ui, UINT stringId) {
    return ShowStringBox(ui, stringId, MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL ? 2 : 1;
}

int ShowFormattedMessage(const UiContext& ui, UINT stringId, UINT style, std::initializer_list<const char*> arguments) {
    char format[kTextSize];
    char caption[kTextSize];
    LoadString(ui.instance, stringId, format, sizeof format);
    LoadString(ui.instance, idsCaption, caption, sizeof caption);
    // One slot per field of the format at least, so that the formatter
    // never reads past the arguments given.
    std::vector<std::uintptr_t> slots;
    for (const char* argument : arguments) slots.push_back(reinterpret_cast<std::uintptr_t>(argument));
    while (slots.size() < FieldCount(format)) slots.push_back(reinterpret_cast<std::uintptr_t>(""));
    // The text is not cut: a long file name is shown whole.
    std::vector<char> text(FormattedSize(format, slots));
    wvsprintf(text.data(), format, slots.data());
    return MessageBox(ui.owner, text.data(), caption, style);
}

void ShowAboutBox(const UiContext& ui) {
    FARPROC procedure = MakeProcInstance(reinterpret_cast<NATIVEPROC>(ABOUTDLGPROC), ui.instance);
    DialogBox(ui.instance, MAKEINTRESOURCE(idAboutDialog), ui.owner, procedure);
    FreeProcInstance(procedure);
}

}  // namespace ham4q

extern "C" std::int16_t ABOUTDLGPROC(std::uint16_t dialog, std::uint16_t message, std::uint16_t wParam, std::int32_t) {
    switch (message) {
        case WM_INITDIALOG: ham4q::CenterWindow(dialog, ham4q::kAboutBoxPlacement); return FALSE;
        case WM_COMMAND:
            // Only IDOK, which the hidden default button sends on Enter.
            if (wParam != IDOK) return FALSE;
            EndDialog(dialog, 0);
            return TRUE;
        case WM_LBUTTONDOWN: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
    }
}
