// Shared inside USER: the window table, frame metrics, control classes and
// text at far addresses.
//
// USER is single-threaded, like the platform it stands for: windows,
// dialogs and the posted-message queue belong to the host's one thread.
//
// Frame metrics (pixels):
//   caption bar               18, over the frame, with WS_CAPTION
//   frame, each side          4 with WS_DLGFRAME, WS_THICKFRAME or (for
//                             dialogs) DS_MODALFRAME; else 1 with
//                             WS_BORDER; else 0
// The client area is the window rectangle less the frame on every side and
// the caption bar at the top.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16::user {

inline constexpr int kCaptionHeight = 18;
inline constexpr int kThickFrame = 4;
inline constexpr int kThinFrame = 1;

enum class WindowClass { Plain, Button, Edit, Static, ListBox, ComboBox, Desktop };

struct DialogRecord;  // dialog_manager.cpp

struct Window {
    WindowClass kind = WindowClass::Plain;
    std::string className;  // as given, upper case for the control classes
    std::string text;
    DWORD style = 0;
    bool isDialog = false;
    HWND parent = 0;  // a child's parent; for other windows their owner
    int id = 0;       // a child's control id
    // The window's rectangle: in the parent's client coordinates for a
    // child, in screen coordinates otherwise.
    RECT rect{};
    bool visible = false;
    // Controls.
    bool checked = false;
    std::vector<std::string> items;
    int selection = -1;
    int selStart = 0, selEnd = 0;
    DialogRecord* dialog = nullptr;  // set while the dialog manager runs it
    std::uint64_t serial = 0;        // creation order
};

// The window behind a handle, or null.  The pointer stays valid until the
// window is destroyed.
Window* Find(HWND window);
HWND Desktop();
// Children in creation order.
std::vector<HWND> Children(HWND window);

int FrameWidth(const Window& window);
int CaptionHeight(const Window& window);
RECT ScreenRect(HWND window);        // window rectangle on the screen
RECT ScreenClientRect(HWND window);  // client rectangle on the screen
int ScreenWidth();
int ScreenHeight();

// Replaces a window's text (an edit control's selection goes back to 0).
void SetText(Window& window, std::string text);

// The class procedures of the controls; 0 for messages they ignore.
LRESULT ControlMessage(HWND handle, Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// The default text messages of every window (WM_SETTEXT and friends).
LRESULT DefaultMessage(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// Text at a far address: NUL-terminated, every byte checked against the
// segment's limit (past it is a fatal error).  0 is the empty text.
std::string ReadFarText(FARPTR address);
// Copies text and a NUL into `size` bytes at a far address, cut to fit;
// the whole buffer must lie inside its segment.  Returns the characters
// copied.
int WriteFarText(FARPTR address, int size, const std::string& text);
// Copies text and a NUL into a native buffer of `size` bytes, cut to fit.
int CopyText(const std::string& text, LPSTR buffer, int size);

// Hands a message to a dialog's procedure; its answer when the procedure
// handled the message (returned TRUE), nothing otherwise or when the
// window is not a running dialog.
std::optional<LRESULT> CallDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The posted-message queue, drained by the modal loops: every message
// posted so far, in order.  Messages for windows gone by then are dropped.
void DispatchPostedMessages();

// Sends a WM_COMMAND the way a control does: wParam the id, lParam the
// control's handle and the notification code.
void SendCommand(HWND dialog, int id, HWND control, WORD notification);

}  // namespace win16::user
