// The two dialog templates: the About box (16000) and the save dialog's
// template (21000), whose control numbers are the common dialog's own.
#include "modules/common/resources/dialogs.h"

namespace ham4q::resources {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The owner draws the rows, but LBS_HASSTRINGS makes the list box keep their text, by which
// LBS_SORT orders them. LBS_DISABLENOSCROLL leaves the scroll bar shown but disabled while the
// list is short.
constexpr DWORD kFileList = kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED |
                            LBS_HASSTRINGS | LBS_DISABLENOSCROLL;

// Spans x 0 to 184, the About box's full width, so SS_CENTER centres the text in the box itself.
// The control number -1 is the usual one for a static text that needs no lookup.
win16::DialogItemTemplate Centred(std::int16_t y, std::string text) {
    return {0, y, 184, 10, -1, kChild | WS_GROUP | SS_CENTER, "STATIC", std::move(text)};
}

}  // namespace

win16::DialogTemplate AboutTemplate() {
    win16::DialogTemplate dialog;
    // DS_SETFONT makes the point size and face name below part of the template. Positions and
    // sizes are dialog units, so they scale with that font.
    dialog.style = WS_POPUP | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 78, dialog.y = 28, dialog.cx = 184, dialog.cy = 84;
    dialog.pointSize = 8;
    dialog.faceName = "Helv";
    // QualityAboutTemplate replaces the texts of items 0 and 1 by position, so these two lines
    // must stay first.
    dialog.items = {
        Centred(10, "Amiga HAM Export V 2.5"),
        Centred(24, "Hold-And-Modify with six bitplanes"),
        Centred(38, "A Vandrelle plug-in export module"),
        Centred(52, "which writes images in Amiga HAM format."),
        Centred(66, "ham4q for Linux"),
        // Invisible default button: it makes Enter close the box.
        {70, 76, 44, 8, IDOK, WS_CHILD | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, "BUTTON", ""},
    };
    return dialog;
}

win16::DialogTemplate SaveTemplate() {
    win16::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 10, dialog.y = 24, dialog.cx = 264, dialog.cy = 134;
    dialog.caption = "Load";  // the hook sets the real caption
    dialog.pointSize = 8;
    dialog.faceName = "Helv";
    // Order matters: a label's & letter moves the focus to the next control that can take it. A
    // combo box's height includes its dropped list, so cmb1 may reach 114 + 60 = 174 in a dialog
    // 134 high. Help and Interlace overlap; the hook's record does not set OFN_SHOWHELP, without
    // which the common dialog hides Help.
    dialog.items = {
        {6, 6, 76, 9, stc3, kChild | WS_GROUP | SS_LEFT, "STATIC", "File &Name:"},
        {6, 16, 92, 12, edt1, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_OEMCONVERT, "EDIT", ""},
        {6, 32, 92, 68, lst1, kFileList, "LISTBOX", ""},
        {110, 6, 92, 9, -1, kChild | WS_GROUP | SS_LEFT, "STATIC", "&Directories:"},
        {110, 18, 92, 9, stc1, kChild | WS_GROUP | SS_LEFT | SS_NOPREFIX, "STATIC", ""},
        {110, 32, 92, 68, lst2, kFileList, "LISTBOX", ""},
        {6, 104, 100, 9, stc2, kChild | WS_GROUP | SS_LEFT, "STATIC", ""},
        {6, 114, 92, 60, cmb1, kChild | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
         "COMBOBOX", ""},
        {110, 104, 92, 9, stc4, kChild | WS_GROUP | SS_LEFT, "STATIC", "Dri&ves:"},
        {110, 114, 92, 68, cmb2,
         kChild | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_SORT | CBS_HASSTRINGS | WS_BORDER |
             WS_VSCROLL | WS_TABSTOP,
         "COMBOBOX", ""},
        {208, 6, 50, 14, IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "BUTTON", "OK"},
        {208, 24, 50, 14, IDCANCEL, kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, "BUTTON", "Cancel"},
        {208, 46, 50, 14, pshHelp, kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, "BUTTON", "&Help"},
        {208, 48, 50, 12, chx1, kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "BUTTON", "&Interlace"},
    };
    return dialog;
}

}  // namespace ham4q::resources
