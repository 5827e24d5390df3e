// Headless windows: handles, families, geometry and the screen.
#include "user_fixture.h"
#include "win16/testing.h"

namespace {

using user_test::UserTest;

// RECT has no equality operator of its own, so the tests compare the four edges here.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST_F(UserTest, DestroyingAWindowDestroysItsChildrenAndOwnedWindows) {
    HWND child = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host, 1, 0, nullptr);
    // A level deeper than the child, to show that destruction goes down the whole tree.
    HWND grandchild = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 5, 5, child, 2, 0, nullptr);
    // For a WS_POPUP window the host passed here is the owner, not a parent whose client area it
    // lies in.
    HWND owned = CreateWindow("Popup", "", WS_POPUP, 0, 0, 5, 5, host, 0, 0, nullptr);
    // Has no link to the host, so it must survive and be destroyed by hand.
    HWND other = CreateWindow("Other", "", WS_OVERLAPPED, 0, 0, 5, 5, 0, 0, 0, nullptr);
    ASSERT_TRUE(IsWindow(child) && IsWindow(grandchild) && IsWindow(owned));

    EXPECT_EQ(GetParent(child), host);
    EXPECT_EQ(GetParent(owned), host) << "a pop-up's parent is its owner";
    EXPECT_TRUE(DestroyWindow(host));
    EXPECT_FALSE(IsWindow(host));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_TRUE(IsWindow(other));
    EXPECT_FALSE(DestroyWindow(host)) << "a handle destroyed twice";
    DestroyWindow(other);
    EXPECT_EQ(win16::testing::LiveWindows(), 0u);
}

TEST_F(UserTest, ChildNeedsAnExistingParent) {
    // 0x7777 is no window handle, so creation fails with 0.
    EXPECT_EQ(CreateWindow("EDIT", "", WS_CHILD, 0, 0, 1, 1, 0x7777, 1, 0, nullptr), 0);
}

// Frame metrics: caption 18, thick or dialog frame 4, border 1.
TEST_F(UserTest, ClientAreaLiesInsideTheFrame) {
    struct Case {
        DWORD style;
        RECT client;  // on the screen, for a window at (10,20) sized 200 x 100
    };
    // The overlapped window loses 4 on each side and 18 more at the top: 10 + 4 = 14, 20 + 4 + 18
    // = 42, 210 - 4 = 206, 120 - 4 = 116. WS_CAPTION includes WS_BORDER, hence 20 + 1 + 18 = 39 in
    // the third case.
    const Case cases[] = {
        {WS_POPUP, {10, 20, 210, 120}},
        {WS_POPUP | WS_BORDER, {11, 21, 209, 119}},
        {WS_POPUP | WS_CAPTION, {11, 39, 209, 119}},
        {WS_OVERLAPPEDWINDOW, {14, 42, 206, 116}},
        {WS_POPUP | WS_DLGFRAME, {14, 24, 206, 116}},
    };
    for (const auto& c : cases) {
        HWND window = CreateWindow("Frame", "", c.style, 10, 20, 200, 100, 0, 0, 0, nullptr);
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        // GetClientRect starts at (0,0), so the client origin has to be mapped to the screen to
        // find where the area lies.
        POINT topLeft{0, 0};
        ClientToScreen(window, &topLeft);
        // The sums are ints, and brace initialisation does not allow narrowing them to 16-bit
        // fields without the casts.
        RECT onScreen{topLeft.x, topLeft.y, static_cast<int16_t>(topLeft.x + client.right),
                      static_cast<int16_t>(topLeft.y + client.bottom)};
        EXPECT_TRUE(SameRect(outer, {10, 20, 210, 120})) << "style " << c.style << ": " << Show(outer);
        EXPECT_TRUE(SameRect(onScreen, c.client))
            << "style 0x" << std::hex << c.style << ": expected " << Show(c.client) << ", got " << Show(onScreen);
        DestroyWindow(window);
    }
}

TEST_F(UserTest, ChildrenAreplacedInTheirParentsClientArea) {
    // The host: thick frame 4 and caption 18 at (100,50).
    HWND child = CreateWindow("STATIC", "", WS_CHILD, 5, 6, 20, 10, host, 1, 0, nullptr);
    RECT rect;
    GetWindowRect(child, &rect);
    // 100 + 4 + 5 = 109 across and 50 + 4 + 18 + 6 = 78 down.
    EXPECT_TRUE(SameRect(rect, {109, 78, 129, 88})) << Show(rect);
    SetWindowPos(host, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(child, &rect);
    EXPECT_TRUE(SameRect(rect, {9, 28, 29, 38})) << "moves with its parent: " << Show(rect);
}

TEST_F(UserTest, SetWindowPosKeepsWhatItsFlagsKeep) {
    struct Case {
        UINT flags;
        RECT expected;
    };
    // The last two numbers are edges, not sizes: with SWP_NOSIZE the host keeps 400 x 300, so
    // moving to (1,2) puts them at 401 and 302.
    const Case cases[] = {
        {SWP_NOZORDER, {1, 2, 31, 42}},
        {SWP_NOSIZE, {1, 2, 401, 302}},
        {SWP_NOMOVE, {100, 50, 130, 90}},
        {SWP_NOMOVE | SWP_NOSIZE, {100, 50, 500, 350}},
    };
    for (const auto& c : cases) {
        // Puts the host back to its first place and size, so that no case depends on the one
        // before.
        SetWindowPos(host, 0, 100, 50, 400, 300, SWP_NOZORDER);
        SetWindowPos(host, 0, 1, 2, 30, 40, c.flags);
        RECT rect;
        GetWindowRect(host, &rect);
        EXPECT_TRUE(SameRect(rect, c.expected))
            << "flags " << c.flags << ": expected " << Show(c.expected) << ", got " << Show(rect);
    }
}

TEST_F(UserTest, DesktopIsTheScreen) {
    RECT rect;
    GetWindowRect(GetDesktopWindow(), &rect);
    EXPECT_TRUE(SameRect(rect, {0, 0, 640, 480})) << Show(rect);
    // The checks above need the default size, so this has to come after them.
    win16::testing::SetScreenSize(1024, 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    GetClientRect(GetDesktopWindow(), &rect);
    EXPECT_TRUE(SameRect(rect, {0, 0, 1024, 768})) << Show(rect);
    EXPECT_EQ(GetParent(host), 0) << "a top-level window without an owner";
}

TEST_F(UserTest, ChildIsVisibleOnlyWithItsParent) {
    HWND child = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, host, 1, 0, nullptr);
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(host, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    // The host is shown again so that the last check fails the child for its own hidden state, not
    // its parent's.
    ShowWindow(host, SW_SHOW);
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(UserTest, WindowTextIsCutToTheBuffer) {
    SetWindowText(host, "Vandrelle");
    char buffer[5];
    // Five bytes hold four characters and the NUL, which the returned length leaves out.
    EXPECT_EQ(GetWindowText(host, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Vand");
}

TEST_F(UserTest, FocusIsDroppedWithItsWindow) {
    HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, host, 1, 0, nullptr);
    // SetFocus returns the window that had the focus before; 0 means that creating the host did
    // not take it.
    EXPECT_EQ(SetFocus(edit), 0);
    EXPECT_EQ(GetFocus(), edit);
    DestroyWindow(edit);
    EXPECT_EQ(GetFocus(), 0);
}

}  // namespace
