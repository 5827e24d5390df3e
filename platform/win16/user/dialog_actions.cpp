// User actions in a dialog, turned into what the controls and the dialog
// procedure would get from a real user.
#include <cstdio>

#include "dialog_internal.h"

namespace win16::user {

namespace {

constexpr WPARAM kLeftButton = 0x0001;  // MK_LBUTTON

// The kind has to be tested too: BS_PUSHBUTTON is 0, so by style alone any window whose low four
// bits are clear would pass.
bool IsPushButton(const Window& window) {
    DWORD type = window.style & 0x0F;
    return window.kind == WindowClass::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool IsCheckBox(const Window& window) {
    DWORD type = window.style & 0x0F;
    return window.kind == WindowClass::Button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

bool Usable(const Window& window) { return window.visible && !(window.style & WS_DISABLED); }

// The dialog must still exist, as its text is printed. Returning void lets callers refuse an
// action and leave in one return statement.
void Ignore(HWND dialog, const UserAction& action, const char* why) {
    std::fprintf(stderr, "win16: dialog \"%s\": action on control %d ignored: %s\n", Find(dialog)->text.c_str(),
                 action.control, why);
}

// A click on a check box: an automatic one toggles itself; both tell the
// dialog.
void ClickCheckBox(HWND dialog, HWND control) {
    Window& window = *Find(control);
    // The toggle comes before the command, so a procedure that asks with BM_GETCHECK sees the new
    // state. A BS_CHECKBOX keeps its state until the program sets it.
    if ((window.style & 0x0F) == BS_AUTOCHECKBOX) window.checked = !window.checked;
    SendCommand(dialog, window.id, control, BN_CLICKED);
}

// The index must be a valid entry, which ApplyToControl checks first. Selection and combo box text
// are in place before the procedure hears of the change, so it can read them.
void Select(HWND dialog, HWND control, int index, WORD notification) {
    Window& window = *Find(control);
    window.selection = index;
    if (window.kind == WindowClass::ComboBox) window.text = window.items[static_cast<std::size_t>(index)];
    SendCommand(dialog, window.id, control, notification);
}

// The default push button's id, IDOK when there is none.
HWND DefaultButton(HWND dialog, int& id) {
    // The first match in the order of Children wins. With no default button the id is still IDOK
    // even if the handle comes back 0, so Enter has a command to send either way.
    for (HWND child : Children(dialog)) {
        const Window& window = *Find(child);
        if (window.kind == WindowClass::Button && (window.style & 0x0F) == BS_DEFPUSHBUTTON) {
            id = window.id;
            return child;
        }
    }
    id = IDOK;
    return GetDlgItem(dialog, IDOK);
}

void ApplyToControl(HWND dialog, const UserAction& action) {
    using Kind = UserAction::Kind;
    HWND control = GetDlgItem(dialog, action.control);
    if (!control) return Ignore(dialog, action, "no such control");
    Window& window = *Find(control);
    if (!Usable(window)) return Ignore(dialog, action, "hidden or disabled");
    int count = static_cast<int>(window.items.size());
    bool validIndex = action.index >= 0 && action.index < count;
    switch (action.kind) {
        case Kind::TypeText:
            if (window.kind != WindowClass::Edit) return Ignore(dialog, action, "not an edit control");
            // The new text is in place before EN_CHANGE, so the procedure reads it and not the old
            // one.
            SetText(window, action.text);
            SendCommand(dialog, window.id, control, EN_CHANGE);
            return;
        case Kind::SetCheck:
            if (!IsCheckBox(window)) return Ignore(dialog, action, "not a check box");
            // A box already in the wanted state gets no click and the dialog no command. Otherwise
            // an automatic box toggles into that state, while for a plain one the procedure
            // decides.
            if (window.checked != action.checked) ClickCheckBox(dialog, control);
            return;
        case Kind::SelectItem:
            if (window.kind != WindowClass::ListBox && window.kind != WindowClass::ComboBox)
                return Ignore(dialog, action, "not a list or combo box");
            if (!validIndex) return Ignore(dialog, action, "no such entry");
            return Select(dialog, control, action.index,
                          window.kind == WindowClass::ListBox ? LBN_SELCHANGE : CBN_SELCHANGE);
        case Kind::DoubleClick:
            if (window.kind != WindowClass::ListBox) return Ignore(dialog, action, "not a list box");
            if (!validIndex) return Ignore(dialog, action, "no such entry");
            // The first click selects the entry, the second is the double click.
            if (window.selection != action.index) Select(dialog, control, action.index, LBN_SELCHANGE);
            // The handler of the selection change may have destroyed the control, so its handle is
            // tested again and the id comes from the action, not from the window reference.
            if (IsWindow(control)) SendCommand(dialog, action.control, control, LBN_DBLCLK);
            return;
        case Kind::PressButton:
            if (IsCheckBox(window)) return ClickCheckBox(dialog, control);
            if (!IsPushButton(window)) return Ignore(dialog, action, "not a button");
            SendCommand(dialog, window.id, control, BN_CLICKED);
            return;
        default: return;
    }
}

void Click(HWND dialog, POINT point) {
    for (HWND child : Children(dialog)) {
        const Window& window = *Find(child);
        const RECT& r = window.rect;  // in the dialog's client coordinates
        // The right and bottom edges lie outside: a control from 10 to 20 takes x from 10 to 19.
        bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
        if (!inside || !Usable(window)) continue;
        // Returns right after the command, since the procedure may have destroyed the dialog and
        // the children still to be visited.
        if (IsPushButton(window)) return SendCommand(dialog, window.id, child, BN_CLICKED);
        if (IsCheckBox(window)) return ClickCheckBox(dialog, child);
    }
    // Reached over the bare dialog, and also over an edit, a list or a hidden or disabled button.
    // The point travels with x in the low word and y in the high word.
    SendMessage(dialog, WM_LBUTTONDOWN, kLeftButton, MAKELONG(point.x, point.y));
}

}  // namespace

void ApplyAction(HWND dialog, const UserAction& action) {
    using Kind = UserAction::Kind;
    switch (action.kind) {
        case Kind::KeyEnter: {
            int id = IDOK;
            HWND button = DefaultButton(dialog, id);
            return SendCommand(dialog, id, button, BN_CLICKED);
        }
        // The command goes out even without a cancel button, then with control handle 0; whether
        // the dialog ends is up to its procedure.
        case Kind::KeyEscape: return SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL), BN_CLICKED);
        case Kind::Click: return Click(dialog, action.point);
        default: return ApplyToControl(dialog, action);
    }
}

}  // namespace win16::user
