// Places a window over its parent (for a pop-up, its owner).
#include <algorithm>

#include "modules/common/ui/center_window.h"

namespace ham4q {

namespace {

// Centred in the free room, but pulled back when it would end past the
// screen's far edge; a start off the screen's near edge stays.
int Place(int referenceStart, int referenceSize, int size, int screenSize) {
    int position = referenceStart + std::max(referenceSize - size, 0) / 2;
    if (position + size > screenSize) position = std::max(screenSize - size, 0);
    return position;
}

}  // namespace

void CenterWindow(HWND window, UINT flags) {
    HWND parent = GetParent(window);
    if (parent == 0) parent = GetDesktopWindow();
    RECT reference;
    if (flags & kCenterOverWholeParent) {
        GetWindowRect(parent, &reference);
    } else {
        GetClientRect(parent, &reference);
        POINT topLeft{reference.left, reference.top};
        POINT bottomRight{reference.right, reference.bottom};
        ClientToScreen(parent, &topLeft);
        ClientToScreen(parent, &bottomRight);
        reference = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    RECT own;
    GetWindowRect(window, &own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    int x = own.left;
    int y = own.top;
    if (flags & kCenterHorizontally)
        x = Place(reference.left, reference.right - reference.left, width, GetSystemMetrics(SM_CXSCREEN));
    if (flags & kCenterVertically)
        y = Place(reference.top, reference.bottom - reference.top, height, GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER);
}

}  // namespace ham4q
