// Dialog templates in the 16-bit resource layout (little-endian):
//
//   DLGTEMPLATE  u32 style, u8 itemCount, i16 x, y, cx, cy,
//                menu string, class string, caption string,
//                and with DS_SETFONT: u16 pointSize, face name string
//   per item     i16 x, y, cx, cy, u16 id, u32 style,
//                class (u8 0x80 button, 0x81 edit, 0x82 static,
//                0x83 list box, 0x85 combo box, or a string),
//                text string, u8 extra byte count (and the extra bytes)
//
// Strings are NUL-terminated; an empty menu or class is a single 0.
// Coordinates are dialog units.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16 {

struct DialogItemTemplate {
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::int16_t id = 0;
    DWORD style = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX"
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::uint16_t pointSize = 0;  // with DS_SETFONT
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

WIN16_API std::vector<std::uint8_t> SerializeDialogTemplate(const DialogTemplate& dialog);
WIN16_API std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes);

}  // namespace win16
