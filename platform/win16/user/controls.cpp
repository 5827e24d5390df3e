// The control classes: buttons, edits, statics, list and combo boxes.
#include <strings.h>
#include <algorithm>

#include "user_internal.h"

namespace win16::user {

namespace {

// Reads only the style bits, which name a button type only in a button; ButtonMessage gets here
// through the Button case of ControlMessage.
bool IsCheckBox(const Window& window) {
    DWORD type = window.style & 0x0F;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// The sort flag is a different style bit in each class, so any kind but ListBox is read as a combo
// box.
bool Sorted(const Window& window) {
    if (window.kind == WindowClass::ListBox) return (window.style & LBS_SORT) != 0;
    return (window.style & CBS_SORT) != 0;
}

// Inserts at index (-1: at the end); the selection stays on its item.
int InsertAt(Window& window, int index, std::string text) {
    auto& items = window.items;
    if (index < 0 || index > static_cast<int>(items.size())) index = static_cast<int>(items.size());
    items.insert(items.begin() + index, std::move(text));
    // With selection 2, an insertion at 2 pushes the selected item to 3 and the selection follows.
    // No selection is -1, which is below any index possible here, so it stays -1.
    if (window.selection >= index) ++window.selection;
    return index;
}

// Adds at the end, or in a sorted box after the last item that is not
// greater without regard to case.
int AddItem(Window& window, std::string text) {
    auto& items = window.items;
    int index = -1;
    if (Sorted(window)) {
        // upper_bound puts a text after its equals: adding "PEAR" to "apple", "Pear" gives index
        // 2.
        auto at = std::upper_bound(items.begin(), items.end(), text, [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        index = static_cast<int>(at - items.begin());
    }
    return InsertAt(window, index, std::move(text));
}

// Takes -1 or a valid index and does not check it. A combo box's text follows its selection, and
// clearing the selection empties it. No notification goes out from here.
void Select(Window& window, int index) {
    window.selection = index;
    if (window.kind == WindowClass::ComboBox)
        window.text = index >= 0 ? window.items[static_cast<std::size_t>(index)] : "";
}

// List and combo boxes share their behaviour; only the numbers differ.
struct ListMessages {
    UINT add, insert, remove, reset, count, getSel, setSel, getText, getTextLen;
    // Answered for a bad index, and by getSel when nothing is selected.
    LRESULT error;
};

// Filled by position, so the order here must match the fields of ListMessages.
constexpr ListMessages kListBox{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
                                LB_GETCURSEL, LB_SETCURSEL,    LB_GETTEXT,      LB_GETTEXTLEN,   LB_ERR};
constexpr ListMessages kComboBox{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
                                 CB_GETCURSEL, CB_SETCURSEL,    CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_ERR};

LRESULT ListMessage(Window& window, const ListMessages& m, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& items = window.items;
    int count = static_cast<int>(items.size());
    int index = static_cast<int16_t>(wParam);  // -1 arrives as 0xFFFF
    bool valid = index >= 0 && index < count;
    if (message == m.add) return AddItem(window, ReadFarText(static_cast<FARPTR>(lParam)));
    if (message == m.insert) {  // never sorted, as on the platform
        // With 3 items, 3 and -1 both append, while 4 is refused here; InsertAt alone would append
        // it too.
        if (index > count) return m.error;
        return InsertAt(window, index, ReadFarText(static_cast<FARPTR>(lParam)));
    }
    if (message == m.remove) {
        if (!valid) return m.error;
        // The item goes first, then the selection is mended: deleting 2 under selection 4 leaves
        // 3, which is the same item, and deleting the selected item clears the selection.
        items.erase(items.begin() + index);
        if (window.selection == index)
            Select(window, -1);
        else if (window.selection > index)
            --window.selection;
        return static_cast<LRESULT>(items.size());
    }
    if (message == m.reset) {
        items.clear();
        Select(window, -1);
        return 0;
    }
    if (message == m.count) return count;
    if (message == m.getSel) return window.selection >= 0 ? window.selection : m.error;
    if (message == m.setSel) {
        if (index == -1) {
            Select(window, -1);
            return m.error;  // clearing answers the error value too
        }
        // A refused index leaves the old selection in place.
        if (!valid) return m.error;
        Select(window, index);
        return index;
    }
    if (message == m.getText) {
        if (!valid) return m.error;
        const std::string& text = items[static_cast<std::size_t>(index)];
        // The caller's buffer must hold the text and its NUL.
        return WriteFarText(static_cast<FARPTR>(lParam), static_cast<int>(text.size()) + 1, text);
    }
    // The length leaves out the NUL, so a buffer for getText needs one byte more.
    if (message == m.getTextLen)
        return valid ? static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size()) : m.error;
    return DefaultMessage(window, message, wParam, lParam);
}

LRESULT EditMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    int length = static_cast<int>(window.text.size());
    switch (message) {
        case EM_GETSEL: return MAKELONG(window.selStart, window.selEnd);
        case EM_SETSEL: {
            // Start and end in lParam; -1 or any number past the text means
            // its end.
            auto clamp = [length](int16_t value) {
                return value < 0 || value > length ? length : static_cast<int>(value);
            };
            // In a text of 5 characters, 0 and -1 select 0 to 5; 4 and 2 are put in order below
            // and select 2 to 4.
            int start = clamp(static_cast<int16_t>(LOWORD(lParam)));
            int end = clamp(static_cast<int16_t>(HIWORD(lParam)));
            window.selStart = std::min(start, end);
            window.selEnd = std::max(start, end);
            return TRUE;
        }
        default: return DefaultMessage(window, message, wParam, lParam);
    }
}

LRESULT ButtonMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_GETCHECK: return IsCheckBox(window) && window.checked ? 1 : 0;
        case BM_SETCHECK:
            // Any nonzero wParam checks the box, and buttons of other types ignore the message.
            // The dialog is not told, unlike after a user's click.
            if (IsCheckBox(window)) window.checked = wParam != 0;
            return 0;
        default: return DefaultMessage(window, message, wParam, lParam);
    }
}

}  // namespace

// The old selection could lie past the end of the new text, so it collapses to the start. No
// EN_CHANGE is sent here; ApplyToControl sends it for typed text.
void SetText(Window& window, std::string text) {
    window.text = std::move(text);
    window.selStart = window.selEnd = 0;
}

LRESULT DefaultMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: SetText(window, ReadFarText(static_cast<FARPTR>(lParam))); return TRUE;
        // wParam is the buffer's size with the NUL: size 4 and the text "Hello" give "Hel" and the
        // answer 3, and size 0 writes nothing and answers 0.
        case WM_GETTEXT: return WriteFarText(static_cast<FARPTR>(lParam), wParam, window.text);
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window.text.size());
        default: return 0;
    }
}

LRESULT ControlMessage(HWND, Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (window.kind) {
        case WindowClass::Button: return ButtonMessage(window, message, wParam, lParam);
        case WindowClass::Edit: return EditMessage(window, message, wParam, lParam);
        case WindowClass::ListBox: return ListMessage(window, kListBox, message, wParam, lParam);
        case WindowClass::ComboBox: return ListMessage(window, kComboBox, message, wParam, lParam);
        // Kinds without messages of their own get just the text messages.
        default: return DefaultMessage(window, message, wParam, lParam);
    }
}

}  // namespace win16::user
