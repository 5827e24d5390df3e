// Headless windows: the window table, geometry and the window calls.
#include <algorithm>
#include <cctype>
#include <map>

#include "user_internal.h"
#include "win16/testing.h"

namespace win16::user {

namespace {

// Keeps windows as records in one table, with nothing drawn, and answers the window calls from it.
// CreateWindow adds a record, DestroyWindow removes it along with its dependants, and the other
// calls look a handle up through Find and give a harmless result when it is unknown. A child's
// rectangle is stored relative to its parent's client area, so ScreenRect and ScreenClientRect
// call each other up the parent chain to place it on the screen. Coordinates are narrowed to 16
// bits when stored.
struct Screen {
    int width = 640;
    int height = 480;
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

struct WindowTable {
    std::map<HWND, Window> windows;
    std::uint32_t next = 0x0100;
    HWND desktop = 0;
    HWND focus = 0;
    std::uint64_t serial = 0;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

// Window handles are even 16-bit numbers from 0x0100 up, reused when freed.
HWND NewHandle() {
    auto& table = Table();
    // The range holds 0x7F80 even numbers, so 0x8000 tries are enough to meet each of them before
    // giving up with 0.
    for (int tries = 0; tries < 0x8000; ++tries) {
        // The counter is wider than a handle: 0xFFFE + 2 shows up here as 0x10000 and goes back to
        // 0x0100, so 0, which means no window, is not handed out.
        if (table.next > 0xFFFE) table.next = 0x0100;
        auto handle = static_cast<HWND>(table.next);
        table.next += 2;
        if (!table.windows.count(handle)) return handle;
    }
    return 0;
}

// Expects the name in upper case already; a name that is not a control's gives Plain.
WindowClass ClassOf(const std::string& upper) {
    if (upper == "BUTTON") return WindowClass::Button;
    if (upper == "EDIT") return WindowClass::Edit;
    if (upper == "STATIC") return WindowClass::Static;
    if (upper == "LISTBOX") return WindowClass::ListBox;
    if (upper == "COMBOBOX") return WindowClass::ComboBox;
    return WindowClass::Plain;
}

RECT Offset(RECT rect, int dx, int dy) {
    return {static_cast<int16_t>(rect.left + dx), static_cast<int16_t>(rect.top + dy),
            static_cast<int16_t>(rect.right + dx), static_cast<int16_t>(rect.bottom + dy)};
}

}  // namespace

Window* Find(HWND window) {
    auto& windows = Table().windows;
    auto it = windows.find(window);
    // A std::map leaves its entries in place, so the pointer survives the creation and destruction
    // of other windows.
    return it == windows.end() ? nullptr : &it->second;
}

HWND Desktop() {
    auto& table = Table();
    // Made on first use and then kept, since DestroyWindow refuses it.
    if (table.desktop == 0) {
        Window desktop;
        desktop.kind = WindowClass::Desktop;
        desktop.className = "#DESKTOP";
        desktop.visible = true;
        table.desktop = NewHandle();
        table.windows.emplace(table.desktop, std::move(desktop));
    }
    return table.desktop;
}

std::vector<HWND> Children(HWND window) {
    // Handles are reused, so the order comes from the creation serial.
    std::vector<HWND> children;
    // An owned window also carries its owner in parent, so WS_CHILD is what tells the children
    // apart.
    for (const auto& [handle, entry] : Table().windows)
        if (entry.parent == window && (entry.style & WS_CHILD)) children.push_back(handle);
    std::sort(children.begin(), children.end(), [](HWND a, HWND b) { return Find(a)->serial < Find(b)->serial; });
    return children;
}

int FrameWidth(const Window& window) {
    if (window.kind == WindowClass::Desktop) return 0;
    DWORD style = window.style;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the WS_DLGFRAME bit means a dialog
    // frame just when the caption is not complete. A window with WS_CAPTION alone therefore gets
    // the thin frame of 1, through its WS_BORDER bit.
    bool dialogFrame = (style & WS_CAPTION) != WS_CAPTION && (style & WS_DLGFRAME);
    // DS_MODALFRAME shares its bit with styles of other classes, so it counts for dialogs alone.
    if (dialogFrame || (style & WS_THICKFRAME) || (window.isDialog && (style & DS_MODALFRAME))) return kThickFrame;
    if (style & WS_BORDER) return kThinFrame;
    return 0;
}

int CaptionHeight(const Window& window) {
    if (window.kind == WindowClass::Desktop) return 0;
    // Both bits are compared, because a border or a dialog frame alone is no caption.
    return (window.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

int ScreenWidth() { return TheScreen().width; }
int ScreenHeight() { return TheScreen().height; }

RECT ScreenRect(HWND handle) {
    Window* window = Find(handle);
    if (!window) return {};
    if (window->kind == WindowClass::Desktop)
        return {0, 0, static_cast<int16_t>(ScreenWidth()), static_cast<int16_t>(ScreenHeight())};
    // An owned window keeps screen coordinates, so its owner's position does not matter here.
    if (!(window->style & WS_CHILD)) return window->rect;
    RECT client = ScreenClientRect(window->parent);
    return Offset(window->rect, client.left, client.top);
}

RECT ScreenClientRect(HWND handle) {
    Window* window = Find(handle);
    if (!window) return {};
    RECT rect = ScreenRect(handle);
    int frame = FrameWidth(*window);
    rect.left = static_cast<int16_t>(rect.left + frame);
    // A window from 100 to 300 with a frame of 4 has a client area from 104 to 296. The maximum
    // keeps a window smaller than its frame at width 0 instead of a negative one; the bottom edge
    // is held the same way.
    rect.right = static_cast<int16_t>(std::max<int>(rect.left, rect.right - frame));
    rect.top = static_cast<int16_t>(rect.top + frame + CaptionHeight(*window));
    rect.bottom = static_cast<int16_t>(std::max<int>(rect.top, rect.bottom - frame));
    return rect;
}

}  // namespace win16::user

namespace win16::testing {

// The size is read afresh by each call that needs it, so a change shows at once; windows already
// placed are not moved.
void SetScreenSize(int width, int height) { user::TheScreen() = {width, height}; }

std::size_t LiveWindows() {
    std::size_t count = 0;
    // The desktop is left out because it stays in the table once made, and a count of 0 should
    // mean that the other windows are gone.
    for (const auto& [handle, window] : user::Table().windows)
        if (window.kind != user::WindowClass::Desktop) ++count;
    return count;
}

}  // namespace win16::testing

using namespace win16::user;

extern "C" {

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE, void*) {
    // Handle 0 is not in the table, so this also turns down a child without a parent.
    if ((style & WS_CHILD) && !Find(parent)) return 0;
    if (parent != 0 && !Find(parent)) return 0;
    Window window;
    window.className = className ? className : "";
    std::string upper = window.className;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    window.kind = ClassOf(upper);
    // Control classes are matched in either case and stored in upper case; other names stay as
    // given.
    if (window.kind != WindowClass::Plain) window.className = upper;
    window.text = title ? title : "";
    window.style = style;
    // The desktop as parent is stored as 0, the same as no parent, so GetParent reports 0 for such
    // a window.
    window.parent = parent == Desktop() ? 0 : parent;
    // For a child the menu argument carries the control id, read as a signed 16-bit number: 0xFFFF
    // becomes -1.
    window.id = (style & WS_CHILD) ? static_cast<int16_t>(menu) : 0;
    window.rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                   static_cast<int16_t>(y + height)};
    window.visible = (style & WS_VISIBLE) != 0;
    window.serial = Table().serial++;
    HWND handle = NewHandle();
    if (handle == 0) return 0;
    Table().windows.emplace(handle, std::move(window));
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = Find(handle);
    if (!window || window->kind == WindowClass::Desktop) return FALSE;
    // Children and owned windows go first, the way the platform does it.
    std::vector<HWND> dependants;
    for (const auto& [other, entry] : Table().windows)
        if (entry.parent == handle) dependants.push_back(other);
    // The handles were collected first because these calls erase from the table, which must not
    // happen while it is being walked. One that went with an earlier dependant just returns FALSE.
    for (HWND other : dependants) DestroyWindow(other);
    // Handles are reused, so a focus left behind could later point at an unrelated window.
    if (Table().focus == handle) Table().focus = 0;
    Table().windows.erase(handle);
    return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr; }

HWND GetDesktopWindow(void) { return Desktop(); }

HWND GetParent(HWND handle) {
    Window* window = Find(handle);
    return window ? window->parent : 0;
}

void GetWindowRect(HWND window, RECT* rect) {
    if (rect) *rect = ScreenRect(window);
}

void GetClientRect(HWND handle, RECT* rect) {
    if (!rect) return;
    // Client coordinates start at the area's own corner, so just the size is passed on: 104 to 296
    // across gives 0 to 192.
    RECT client = ScreenClientRect(handle);
    *rect = {0, 0, static_cast<int16_t>(client.right - client.left), static_cast<int16_t>(client.bottom - client.top)};
}

void ClientToScreen(HWND window, POINT* point) {
    if (!point || !Find(window)) return;
    RECT client = ScreenClientRect(window);
    point->x = static_cast<int16_t>(point->x + client.left);
    point->y = static_cast<int16_t>(point->y + client.top);
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    Window* window = Find(handle);
    if (!window || window->kind == WindowClass::Desktop) return FALSE;
    RECT& rect = window->rect;
    // The size is worked out before the rectangle is overwritten, since right and bottom are
    // stored as edges. Moving 10,10,110,60 to 30,40 with SWP_NOSIZE gives 30,40,130,90.
    int w = (flags & SWP_NOSIZE) ? rect.right - rect.left : width;
    int h = (flags & SWP_NOSIZE) ? rect.bottom - rect.top : height;
    int left = (flags & SWP_NOMOVE) ? rect.left : x;
    int top = (flags & SWP_NOMOVE) ? rect.top : y;
    rect = {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + w),
            static_cast<int16_t>(top + h)};
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* window = Find(handle);
    if (!window) return FALSE;
    BOOL wasVisible = window->visible;
    window->visible = command != SW_HIDE;
    // The style bit follows the flag, so code that reads either one sees the same state.
    if (window->visible)
        window->style |= WS_VISIBLE;
    else
        window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    // Visible only when it and every parent are.
    for (Window* window = Find(handle); window; window = Find(window->parent)) {
        if (!window->visible) return FALSE;
        // The climb ends at the first window that is not a child: a hidden owner does not hide
        // what it owns.
        if (!(window->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return ScreenWidth();
        case SM_CYSCREEN: return ScreenHeight();
        default: return 0;
    }
}

void SetWindowText(HWND handle, LPCSTR text) {
    if (Window* window = Find(handle)) SetText(*window, text ? text : "");
}

int GetWindowText(HWND handle, LPSTR buffer, int size) {
    Window* window = Find(handle);
    if (!window) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return CopyText(window->text, buffer, size);
}

HWND SetFocus(HWND handle) {
    HWND previous = Table().focus;
    // 0 clears the focus; an unknown handle leaves it where it was. The previous holder is
    // returned either way.
    if (handle == 0 || Find(handle)) Table().focus = handle;
    return previous;
}

HWND GetFocus(void) { return Table().focus; }

}  // extern "C"
