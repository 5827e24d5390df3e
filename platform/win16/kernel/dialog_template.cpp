// Dialog templates in the 16-bit resource layout (see dialog_template.h).
#include "win16/dialog_template.h"

#include <array>

#include "byte_io.h"

namespace win16 {

namespace {

// Predefined control classes are stored as one byte.
constexpr std::array<std::pair<std::uint8_t, const char*>, 6> kClassBytes = {{
    {0x80, "BUTTON"},
    {0x81, "EDIT"},
    {0x82, "STATIC"},
    {0x83, "LISTBOX"},
    {0x84, "SCROLLBAR"},
    {0x85, "COMBOBOX"},
}};

}  // namespace

// Writes the fixed header, the three strings, an optional font and then the items, with no padding
// between them. With an empty caption and no font the header takes 4 + 1 + 8 + 3 = 16 bytes.
std::vector<std::uint8_t> SerializeDialogTemplate(const DialogTemplate& dialog) {
    detail::ByteWriter out;
    out.U32(dialog.style);
    out.U8(static_cast<std::uint8_t>(dialog.items.size()));
    out.U16(static_cast<std::uint16_t>(dialog.x));
    out.U16(static_cast<std::uint16_t>(dialog.y));
    out.U16(static_cast<std::uint16_t>(dialog.cx));
    out.U16(static_cast<std::uint16_t>(dialog.cy));
    out.Text("");  // no menu
    out.Text("");  // the standard dialog class
    out.Text(dialog.caption);
    // The style is written first, so the parser can test the same bit to know whether the font
    // fields follow.
    if (dialog.style & DS_SETFONT) {
        out.U16(dialog.pointSize);
        out.Text(dialog.faceName);
    }
    for (const auto& item : dialog.items) {
        out.U16(static_cast<std::uint16_t>(item.x));
        out.U16(static_cast<std::uint16_t>(item.y));
        out.U16(static_cast<std::uint16_t>(item.cx));
        out.U16(static_cast<std::uint16_t>(item.cy));
        out.U16(static_cast<std::uint16_t>(item.id));
        out.U32(item.style);
        bool predefined = false;
        // The match is exact and case-sensitive. A predefined class becomes its single byte with
        // no NUL after it; "BUTTON" is stored as 0x80.
        for (const auto& [byte, name] : kClassBytes)
            if (item.className == name) {
                out.U8(byte);
                predefined = true;
            }
        if (!predefined) out.Text(item.className);
        out.Text(item.text);
        out.U8(0);  // no extra bytes
    }
    return out.Take();
}

// Reads the fields in the order SerializeDialogTemplate writes them. Coordinates pass through
// int16_t to regain their sign: 0xFFFF becomes -1.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
    detail::ByteReader in(bytes);
    DialogTemplate dialog;
    dialog.style = in.U32();
    unsigned count = in.U8();
    dialog.x = static_cast<std::int16_t>(in.U16());
    dialog.y = static_cast<std::int16_t>(in.U16());
    dialog.cx = static_cast<std::int16_t>(in.U16());
    dialog.cy = static_cast<std::int16_t>(in.U16());
    // The menu and class names are read only to move past them; their values are not kept in the
    // result.
    in.Text();  // menu
    in.Text();  // class
    dialog.caption = in.Text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.U16();
        dialog.faceName = in.Text();
    }
    // Testing ok() ends the loop early when the input is shorter than the count promises.
    for (unsigned i = 0; i < count && in.ok(); ++i) {
        DialogItemTemplate item;
        item.x = static_cast<std::int16_t>(in.U16());
        item.y = static_cast<std::int16_t>(in.U16());
        item.cx = static_cast<std::int16_t>(in.U16());
        item.cy = static_cast<std::int16_t>(in.U16());
        item.id = static_cast<std::int16_t>(in.U16());
        item.style = in.U32();
        std::uint8_t first = in.U8();
        // The first byte decides the form: 0x80 and up is a predefined class, 0 is an empty name,
        // and anything else is the first character of a name, put back in front of the rest.
        if (first >= 0x80) {
            for (const auto& [byte, name] : kClassBytes)
                if (byte == first) item.className = name;
            // A byte missing from the table, such as 0x86, rejects the whole template.
            if (item.className.empty()) return std::nullopt;
        } else if (first != 0) {
            item.className = std::string(1, static_cast<char>(first)) + in.Text();
        }
        item.text = in.Text();
        // The count byte says how many extra bytes to pass over.
        in.Skip(in.U8());
        dialog.items.push_back(std::move(item));
    }
    // One check covers all the reads above, since a failure sticks.
    if (!in.ok()) return std::nullopt;
    return dialog;
}

}  // namespace win16
