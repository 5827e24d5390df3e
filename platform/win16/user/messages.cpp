// Sent and posted messages.
#include <deque>

#include "user_internal.h"

namespace win16::user {

namespace {

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::deque<Posted>& Queue() {
    static std::deque<Posted> queue;
    return queue;
}

}  // namespace

void DispatchPostedMessages() {
    // One at a time from the front: a handler may post more, which then
    // come after the ones already waiting.
    while (!Queue().empty()) {
        Posted posted = Queue().front();
        Queue().pop_front();
        if (Find(posted.window)) SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
    }
}

void SendCommand(HWND dialog, int id, HWND control, WORD notification) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(control, notification));
}

}  // namespace win16::user

using namespace win16::user;

extern "C" {

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(handle);
    if (!window) return 0;
    if (window->isDialog) {
        if (auto answer = CallDialogProcedure(handle, message, wParam, lParam)) return *answer;
        window = Find(handle);  // the procedure may have destroyed it
        if (!window) return 0;
        return DefaultMessage(*window, message, wParam, lParam);
    }
    return ControlMessage(handle, *window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Find(window)) return FALSE;
    Queue().push_back({window, message, wParam, lParam});
    return TRUE;
}

}  // extern "C"
