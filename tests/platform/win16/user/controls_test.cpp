// The control classes through their messages, texts at far addresses.
#include "user_fixture.h"

namespace {

using user_test::FarText;
using user_test::UserTest;

class ControlsTest : public UserTest {
  protected:
    HWND Make(const char* className, DWORD style) {
        return CreateWindow(className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 50, host, 7, 0, nullptr);
    }
    std::vector<std::string> Items(HWND box, UINT count, UINT getText) {
        std::vector<std::string> items;
        for (int i = 0; i < SendMessage(box, count, 0, 0); ++i) {
            FarText buffer("", 64);
            SendMessage(box, getText, static_cast<WPARAM>(i), buffer.far());
            items.push_back(buffer.text());
        }
        return items;
    }
};

TEST_F(ControlsTest, SortedBoxesKeepTheirItemsInOrderWithoutRegardToCase) {
    struct Case {
        const char* className;
        DWORD style;
        UINT add, count, getText;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"LISTBOX", LBS_SORT, LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT, {"a.ham", "B.HAM", "c.ham", "C.ham"}},
        {"LISTBOX", 0, LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT, {"c.ham", "a.ham", "C.ham", "B.HAM"}},
        {"COMBOBOX", CBS_SORT, CB_ADDSTRING, CB_GETCOUNT, CB_GETLBTEXT, {"a.ham", "B.HAM", "c.ham", "C.ham"}},
        {"COMBOBOX", 0, CB_ADDSTRING, CB_GETCOUNT, CB_GETLBTEXT, {"c.ham", "a.ham", "C.ham", "B.HAM"}},
    };
    for (const auto& c : cases) {
        HWND box = Make(c.className, c.style);
        for (const char* name : {"c.ham", "a.ham", "C.ham", "B.HAM"}) SendMessage(box, c.add, 0, FarText(name).far());
        EXPECT_EQ(Items(box, c.count, c.getText), c.expected)
            << c.className << " style " << c.style << ": expected " << ::testing::PrintToString(c.expected) << ", got "
            << ::testing::PrintToString(Items(box, c.count, c.getText));
        DestroyWindow(box);
    }
}

TEST_F(ControlsTest, SelectionStaysOnItsItemWhileItemsComeAndGo) {
    HWND list = Make("LISTBOX", 0);
    for (const char* name : {"one", "two", "three"}) SendMessage(list, LB_ADDSTRING, 0, FarText(name).far());
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "no selection at first";
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, FarText("zero").far()), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "\"two\" moved down";
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3) << "the count left";
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    SendMessage(list, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "its item is gone";
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, FarText("x").far()), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0xFFFF, FarText("last").far()), 2) << "-1: at the end";
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 2, 0), 4);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, FarText("", 8).far()), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlsTest, ComboBoxShowsItsSelectedItem) {
    HWND combo = Make("COMBOBOX", CBS_DROPDOWNLIST);
    SendMessage(combo, CB_ADDSTRING, 0, FarText("Amiga HAM(*.HAM)").far());
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    char text[32];
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Amiga HAM(*.HAM)");
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0xFFFF, 0), CB_ERR) << "clearing answers CB_ERR";
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(ControlsTest, OnlyCheckBoxesKeepACheck) {
    struct Case {
        DWORD style;
        LRESULT checkAfterSet;
    };
    const Case cases[] = {{BS_AUTOCHECKBOX, 1}, {BS_CHECKBOX, 1}, {BS_PUSHBUTTON, 0}, {BS_DEFPUSHBUTTON, 0}};
    for (const auto& c : cases) {
        HWND button = Make("BUTTON", c.style);
        SendMessage(button, BM_SETCHECK, 1, 0);
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), c.checkAfterSet)
            << "style " << c.style << ": expected " << c.checkAfterSet;
        SendMessage(button, BM_SETCHECK, 0, 0);
        EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), 0);
        DestroyWindow(button);
    }
}

TEST_F(ControlsTest, EditSelectionIsClampedToTheText) {
    struct Case {
        int16_t start, end;
        WORD expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {0, 0x7FFF, 0, 10},  // the whole text, as the save dialog asks
        {2, 5, 2, 5},       {5, 2, 2, 5}, {-1, -1, 10, 10}, {20, 30, 10, 10},
    };
    HWND edit = Make("EDIT", 0);
    SetWindowText(edit, "sunset.ham");
    for (const auto& c : cases) {
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(c.start, c.end));
        LRESULT sel = SendMessage(edit, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(sel), c.expectedStart) << c.start << ".." << c.end;
        EXPECT_EQ(HIWORD(sel), c.expectedEnd) << c.start << ".." << c.end;
    }
    SetWindowText(edit, "new");
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), 0) << "a new text drops the selection";
}

TEST_F(ControlsTest, GetTextCopiesAtMostOneLessThanItsBuffer) {
    struct Case {
        WPARAM size;
        LRESULT copied;
        std::string text;
    };
    const Case cases[] = {{32, 10, "sunset.ham"}, {11, 10, "sunset.ham"}, {10, 9, "sunset.ha"}, {1, 0, ""}};
    HWND edit = Make("EDIT", 0);
    SendMessage(edit, WM_SETTEXT, 0, FarText("sunset.ham").far());
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 10);
    for (const auto& c : cases) {
        FarText buffer("", c.size);
        EXPECT_EQ(SendMessage(edit, WM_GETTEXT, c.size, buffer.far()), c.copied) << "size " << c.size;
        EXPECT_EQ(buffer.text(), c.text) << "size " << c.size;
    }
    FarText untouched("keep", 8);
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 0, untouched.far()), 0);
    EXPECT_EQ(untouched.text(), "keep") << "a buffer of 0 bytes is not written";
}

using ControlsDeathTest = ControlsTest;

TEST_F(ControlsDeathTest, GetTextPastItsSegmentIsFatal) {
    HWND edit = Make("EDIT", 0);
    SetWindowText(edit, "sunset.ham");
    FarText buffer("", 8);
    EXPECT_DEATH(SendMessage(edit, WM_GETTEXT, 64, buffer.far()), "past the segment");
    EXPECT_DEATH(SendMessage(edit, WM_GETTEXT, 8, buffer.far() + 4), "past the segment");
}

TEST_F(ControlsDeathTest, TextWithoutItsNulInsideTheSegmentIsFatal) {
    HWND edit = Make("EDIT", 0);
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    win16::FarMapping mapping(std::as_writable_bytes(std::span<char>(unterminated)));
    EXPECT_DEATH(SendMessage(edit, WM_SETTEXT, 0, static_cast<LPARAM>(mapping.address())), "past the segment");
}

}  // namespace
