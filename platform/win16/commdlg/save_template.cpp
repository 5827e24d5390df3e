/*
 * Supplies a Save dialog template as plain data, creating no window itself. One function assembles
 * it from constants. The other finds a dialog resource, locks it, parses its bytes and releases
 * it, reporting failure through an empty result and an error code.
 */
#include "save_template.h"

#include <cstdint>
#include <new>
#include <span>

namespace win16::commdlg {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kList =
    kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS | LBS_DISABLENOSCROLL;
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
constexpr DWORD kDropList = kChild | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = kChild | WS_GROUP | WS_TABSTOP;

}  // namespace

DialogTemplate BuiltInSaveTemplate() {
    DialogTemplate dialog;
    // DS_SETFONT goes with the point size and face name below: the resource layout has those
    // fields only when this bit is set.
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 36, dialog.y = 24, dialog.cx = 264, dialog.cy = 134;
    dialog.caption = "Save As";
    dialog.pointSize = 8;
    dialog.faceName = "Helv";
    // Item order is also tab order, and a label's & letter leads to the control after it, so keep
    // each label just before its control. A combo box's height includes its opened list: cmb1 runs
    // from 114 to 174, past the dialog's 134. cmb1 has no CBS_SORT, so its entries stay in the
    // order they are added.
    dialog.items = {
        {6, 6, 76, 9, stc3, kLabel, "STATIC", "File &Name:"},
        {6, 16, 90, 12, edt1, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "EDIT", ""},
        {6, 32, 90, 68, lst1, kList, "LISTBOX", ""},
        {110, 6, 92, 9, -1, kLabel, "STATIC", "&Directories:"},
        {110, 18, 92, 9, stc1, kLabel | SS_NOPREFIX, "STATIC", ""},
        {110, 32, 92, 68, lst2, kList, "LISTBOX", ""},
        {6, 104, 90, 9, stc2, kLabel, "STATIC", "Save File as &Type:"},
        {6, 114, 90, 60, cmb1, kDropList, "COMBOBOX", ""},
        {110, 104, 92, 9, stc4, kLabel, "STATIC", "Dri&ves:"},
        {110, 114, 92, 68, cmb2, kDropList | CBS_SORT | CBS_HASSTRINGS, "COMBOBOX", ""},
        {208, 6, 50, 14, IDOK, kButton | BS_DEFPUSHBUTTON, "BUTTON", "OK"},
        {208, 24, 50, 14, IDCANCEL, kButton | BS_PUSHBUTTON, "BUTTON", "Cancel"},
        {208, 46, 50, 14, pshHelp, kButton | BS_PUSHBUTTON, "BUTTON", "&Help"},
        {208, 68, 50, 12, chx1, kButton | BS_AUTOCHECKBOX, "BUTTON", "&Read Only"},
    };
    return dialog;
}

std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCSTR name, DWORD* error) {
    HRSRC resource = FindResource(instance, name, RT_DIALOG);
    if (!resource) {
        *error = CDERR_FINDRESFAILURE;
        return std::nullopt;
    }
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    std::optional<DialogTemplate> dialog;
    if (bytes) {
        std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(bytes), SizeofResource(instance, resource));
        // Catching here lets an allocation failure still reach FreeResource below.
        try {
            dialog = ParseDialogTemplate(data);
        } catch (const std::bad_alloc&) {
            // The template needs memory to be parsed into.
        }
    }
    // Released only after parsing, because the span points into the locked resource.
    if (loaded) FreeResource(loaded);
    // A failed load, lock, parse or allocation all end here with one code; on success *error is
    // left untouched.
    if (!dialog) *error = CDERR_LOADRESFAILURE;
    return dialog;
}

}  // namespace win16::commdlg
