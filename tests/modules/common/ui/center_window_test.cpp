// CenterWindow's flags, references and screen edges.
#include "modules/common/ui/center_window.h"
#include "ui_fixture.h"

namespace {

using ui_test::UiTest;

// The host at (100,50) sized 400 x 300 has its client area at (104,72)
// sized 392 x 274 (thick frame 4, caption 18); a narrow host at (20,30)
// sized 300 x 400 has its client area from x 24, 292 wide.
TEST_F(UiTest, CenterWindowPlacesOverTheReferenceItsFlagsName) {
    struct Case {
        const char* what;
        UINT flags;
        bool owned;
        int width, height;
        int x, y;
        bool narrowHost = false;
    };
    // Centring adds half the free room to the reference's edge: 104 + (392 - 100) / 2 is 104 +
    // 146, and on the 640 x 480 screen (640 - 100) / 2 is 270. An x of 5 or a y of 7 is the
    // window's starting position, left alone on that axis. In the last case the free room is
    // negative, 292 - 320, and the window goes to the left edge at 24 instead of to 10.
    const Case cases[] = {
        {"0x011: across the client area, y kept", 0x011, true, 100, 40, 104 + 146, 7},
        {"0x001: the same", 0x001, true, 100, 40, 104 + 146, 7},
        {"0x003: both ways over the client area", 0x003, true, 100, 40, 104 + 146, 72 + 117},
        {"0x103: both ways over the window", 0x103, true, 100, 40, 100 + 150, 50 + 130},
        {"0x102: down only", 0x102, true, 100, 40, 5, 50 + 130},
        {"no owner: the screen", 0x003, false, 100, 40, 270, 220},
        {"odd free room rounds down", 0x103, true, 101, 41, 100 + 149, 50 + 129},
        {"wider than the screen", 0x011, true, 700, 40, 0, 7},
        {"wider than the host: on the client area's left edge", 0x011, true, 320, 40, 24, 7, true},
    };
    for (const auto& c : cases) {
        // With no owner there is no reference window, and the screen takes its place.
        HWND owner = c.owned ? host : 0;
        if (c.narrowHost)
            owner = CreateWindow("VandrelleFrame", "Vandrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 300, 400, 0,
                                 0, 0, nullptr);
        HWND window = CreateWindow("Box", "", WS_POPUP | DS_MODALFRAME, 5, 7, c.width, c.height, owner, 0, 0, nullptr);
        ham4q::CenterWindow(window, c.flags);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.x) << c.what << ": expected x " << c.x << ", got " << rect.left;
        EXPECT_EQ(rect.top, c.y) << c.what << ": expected y " << c.y << ", got " << rect.top;
        EXPECT_EQ(rect.right - rect.left, c.width) << c.what << ": the size stays";
        DestroyWindow(window);
        // The narrow host is made anew inside the loop, so it is destroyed here, after the window
        // it owns. The fixture's host stays for the next case.
        if (c.narrowHost) DestroyWindow(owner);
    }
}

}  // namespace
