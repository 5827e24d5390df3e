// Modal dialogs: building, the loop, posted messages, user actions.
#include "platform/win16/user/dialog_manager.h"
#include "user_fixture.h"
#include "win16/dialog_template.h"
#include "win16/module_file.h"
#include "win16/testing.h"

namespace {

using user_test::UserTest;
using win16::UserAction;

// The ids only have to differ from one another and from IDOK and IDCANCEL, because the tests find
// controls and match commands by id.
constexpr int kName = 100, kCheck = 101, kList = 102, kCombo = 103, kDo = 104, kLabel = 105;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A small dialog with one control of each kind; a 4 x 8 dialog-unit
// grid is 6 x 13 pixels with its own font.
win16::DialogTemplate SmallDialog(bool defaultButton = true) {
    win16::DialogTemplate dialog;
    // DS_SETFONT makes the point size and face name below part of the template; that font in turn
    // sets how large a dialog unit is.
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    // Horizontal units scale by 6/4 and vertical ones by 13/8, so position (8,16) becomes (12,26)
    // pixels and size 160 x 80 becomes 240 x 130.
    dialog.x = 8, dialog.y = 16, dialog.cx = 160, dialog.cy = 80;
    dialog.caption = "Small";
    dialog.pointSize = 8;
    dialog.faceName = "Helv";
    // Tests depend on this order: item 6 is the OK button, which one of them edits by index, and
    // the edit field is the first item with WS_TABSTOP, so it gets the focus although the label
    // stands ahead of it.
    dialog.items = {
        {4, 4, 40, 8, kLabel, kChild | SS_LEFT, "STATIC", "&Name:"},
        {4, 16, 60, 12, kName, kChild | WS_TABSTOP, "EDIT", "first"},
        {4, 32, 60, 10, kCheck, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, "BUTTON", "&Twice"},
        {80, 4, 60, 40, kList, kChild | LBS_NOTIFY, "LISTBOX", ""},
        {80, 48, 60, 40, kCombo, kChild | CBS_DROPDOWNLIST, "COMBOBOX", ""},
        {4, 60, 40, 14, kDo, kChild | BS_PUSHBUTTON, "BUTTON", "Do"},
        {100, 60, 40, 14, IDOK, kChild | static_cast<DWORD>(defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), "BUTTON",
         "OK"},
        {100, 76, 40, 14, IDCANCEL, kChild | BS_PUSHBUTTON, "BUTTON", "Cancel"},
    };
    return dialog;
}

// One recorded message. For WM_LBUTTONDOWN the third field holds the y coordinate, since that is
// the high word of its lParam.
struct Message {
    UINT message;
    WPARAM wParam;
    WORD notification;  // HIWORD(lParam) for WM_COMMAND
    bool operator==(const Message&) const = default;
};

std::string Show(const std::vector<Message>& messages) {
    std::string out;
    for (const auto& m : messages)
        out += "{0x" + std::to_string(m.message) + "," + std::to_string(m.wParam) + "," +
               std::to_string(m.notification) + "} ";
    return out;
}

// Records what it gets; ends on IDOK and IDCANCEL unless told to hold.
class Recorder {
  public:
    // When set, Cancel is recorded but leaves the dialog open for the next action.
    bool holdCancel = false;
    std::vector<Message> commands;
    // Runs inside WM_INITDIALOG, before the first action is asked for, so a test can fill lists or
    // post messages here.
    std::function<void(HWND)> onInit;

    // The lambda keeps a pointer to this recorder, which must therefore outlive the dialog; a
    // local one does, because the modal call returns only after the loop has ended.
    win16::DialogProcedure Procedure() {
        return [this](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                if (onInit) onInit(dialog);
                return TRUE;
            }
            if (message == WM_COMMAND || message == WM_LBUTTONDOWN) {
                // Recorded before EndDialog is called, so the command that closes the dialog is in
                // the list too.
                commands.push_back({message, wParam, HIWORD(lParam)});
                if (message == WM_COMMAND) {
                    EXPECT_EQ(LOWORD(lParam), GetDlgItem(dialog, wParam)) << "lParam's low word is the control";
                }
                if (message == WM_COMMAND && wParam == IDOK) {
                    // 42 is no button id, so a caller that gets it back knows it came through
                    // EndDialog.
                    EndDialog(dialog, 42);
                    return TRUE;
                }
                if (message == WM_COMMAND && wParam == IDCANCEL && !holdCancel) {
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                }
            }
            return FALSE;
        };
    }
};

class DialogTest : public UserTest {
  protected:
    int Run(Recorder& recorder, const win16::DialogTemplate& dialog = SmallDialog()) {
        return win16::RunModalDialog(dialog, host, recorder.Procedure());
    }
};

// Each case opens a new dialog and scripts two steps: the action under test, then Enter to close.
// Whatever is recorded ahead of the final IDOK was caused by the action.
TEST_F(DialogTest, EachUserActionReachesTheProcedureAsARealOneDoes) {
    struct Case {
        const char* what;
        UserAction action;
        std::vector<Message> expected;
    };
    // The check box starts unticked, so SetCheck with false changes nothing and sends nothing. Do
    // begins at x 6 and about y 98 in pixels, so a click at (10,100) lands on it; (230,10) is
    // right of the list, which ends at x 210, and arrives as a plain button-down with MK_LBUTTON
    // (1) and y 10.
    const Case cases[] = {
        {"typing", win16::TypeText(kName, "sunset"), {{WM_COMMAND, kName, EN_CHANGE}}},
        {"ticking", win16::SetCheck(kCheck, true), {{WM_COMMAND, kCheck, BN_CLICKED}}},
        {"ticking what is ticked", win16::SetCheck(kCheck, false), {}},
        {"choosing in a list", win16::SelectItem(kList, 1), {{WM_COMMAND, kList, LBN_SELCHANGE}}},
        {"choosing in a combo", win16::SelectItem(kCombo, 0), {{WM_COMMAND, kCombo, CBN_SELCHANGE}}},
        {"double-clicking",
         win16::DoubleClick(kList, 0),
         {{WM_COMMAND, kList, LBN_SELCHANGE}, {WM_COMMAND, kList, LBN_DBLCLK}}},
        {"pressing", win16::PressButton(kDo), {{WM_COMMAND, kDo, BN_CLICKED}}},
        {"clicking a push button", win16::ClickAt(10, 100), {{WM_COMMAND, kDo, BN_CLICKED}}},
        {"clicking elsewhere", win16::ClickAt(230, 10), {{WM_LBUTTONDOWN, 1, 10}}},
        {"a missing control", win16::PressButton(999), {}},
        {"Escape held", win16::KeyEscape(), {{WM_COMMAND, IDCANCEL, BN_CLICKED}}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        // The Escape case needs this: if Cancel ended the dialog, Run would return IDCANCEL and
        // the Enter scripted next would stay unused.
        recorder.holdCancel = true;
        recorder.onInit = [](HWND dialog) {
            // Two entries, so that selecting index 1 in the list has something to select.
            for (const char* item : {"a", "b"}) {
                user_test::FarText text(item);
                SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, text.far());
                SendDlgItemMessage(dialog, kCombo, CB_ADDSTRING, 0, text.far());
            }
        };
        script->ExpectDialogAction(c.action);
        script->ExpectDialogAction(win16::KeyEnter());
        EXPECT_EQ(Run(recorder), 42) << c.what;
        auto expected = c.expected;
        expected.push_back({WM_COMMAND, IDOK, BN_CLICKED});
        EXPECT_EQ(recorder.commands, expected)
            << c.what << ": expected " << Show(expected) << ", got " << Show(recorder.commands);
    }
}

TEST_F(DialogTest, ActionsChangeTheControlsTheNextViewShows) {
    Recorder recorder;
    recorder.onInit = [](HWND dialog) {
        user_test::FarText text("Amiga HAM(*.HAM)");
        SendDlgItemMessage(dialog, kCombo, CB_ADDSTRING, 0, text.far());
    };
    script->ExpectDialogAction(win16::TypeText(kName, "sunset.ham"));
    script->ExpectDialogAction(win16::SetCheck(kCheck, true));
    script->ExpectDialogAction(win16::SelectItem(kCombo, 0));
    script->ExpectDialogAction(win16::KeyEnter());
    Run(recorder);
    // A view is taken each time an action is asked for. The last one precedes Enter, so it shows
    // the effect of the three actions before it, and its count, starting at 0, is 3.
    const auto& view = script->Views().back();
    EXPECT_EQ(view.showing, 3);
    EXPECT_EQ(view.caption, "Small");
    EXPECT_EQ(view.Control(kName)->text, "sunset.ham");
    EXPECT_TRUE(view.Control(kCheck)->checked);
    EXPECT_EQ(view.Control(kCombo)->selection, 0);
    EXPECT_EQ(view.Control(kCombo)->text, "Amiga HAM(*.HAM)");
    EXPECT_EQ(view.Control(kCombo)->items, std::vector<std::string>{"Amiga HAM(*.HAM)"});
    EXPECT_EQ(view.Control(kLabel)->className, "STATIC");
    EXPECT_EQ(view.owner, host);
}

TEST_F(DialogTest, MessagesPostedDuringInitComeInOrderBeforeTheFirstAction) {
    Recorder recorder;
    recorder.onInit = [](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCombo);
        // No action is scripted in this test, so the loop has to deliver these posted messages
        // before it turns to the backend. The IDOK goes last because it ends the dialog.
        PostMessage(dialog, WM_COMMAND, kCombo, MAKELONG(combo, CBN_SELCHANGE));
        PostMessage(dialog, WM_COMMAND, kDo, MAKELONG(GetDlgItem(dialog, kDo), BN_CLICKED));
        PostMessage(dialog, WM_COMMAND, IDOK, MAKELONG(GetDlgItem(dialog, IDOK), BN_CLICKED));
    };
    EXPECT_EQ(Run(recorder), 42);
    std::vector<Message> expected = {
        {WM_COMMAND, kCombo, CBN_SELCHANGE}, {WM_COMMAND, kDo, BN_CLICKED}, {WM_COMMAND, IDOK, BN_CLICKED}};
    EXPECT_EQ(recorder.commands, expected) << Show(recorder.commands);
    EXPECT_TRUE(script->Views().empty()) << "the posted OK ended it before anyone was asked";
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonOrIdokEscapeSendsIdcancel) {
    struct Case {
        bool defaultButton;
        UserAction key;
        int result;
    };
    // Without a default button Enter falls back to IDOK, so both Enter cases end with 42.
    const Case cases[] = {
        {true, win16::KeyEnter(), 42}, {false, win16::KeyEnter(), 42}, {true, win16::KeyEscape(), IDCANCEL}};
    for (const auto& c : cases) {
        Recorder recorder;
        script->ExpectDialogAction(c.key);
        EXPECT_EQ(Run(recorder, SmallDialog(c.defaultButton)), c.result) << "default button " << c.defaultButton;
    }
}

TEST_F(DialogTest, EnterReachesAHiddenDefaultButton) {
    auto dialog = SmallDialog();
    // Item 6 is the OK button. With id 77 it is still the default button, so an Enter that reports
    // 77 rather than IDOK shows that the style was followed and not the fallback.
    dialog.items[6].id = 77;
    dialog.items[6].style &= ~static_cast<DWORD>(WS_VISIBLE);
    Recorder recorder;
    recorder.holdCancel = true;
    script->ExpectDialogAction(win16::KeyEnter());
    script->ExpectDialogAction(win16::PressButton(77));  // hidden: no one can press it
    script->ExpectDialogAction(win16::ClickAt(10, 100));
    win16::RunModalDialog(dialog, host, [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
        // Do is what ends this dialog, as no IDOK button is left. The recorder is still called
        // afterwards and looks up the control, which works because EndDialog does not destroy the
        // window at once.
        if (m == WM_COMMAND && w == kDo) EndDialog(d, 5);
        return recorder.Procedure()(d, m, w, l);
    });
    // Stops the test if nothing was recorded, since front() on an empty vector is undefined.
    ASSERT_GE(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands.front(), (Message{WM_COMMAND, 77, BN_CLICKED}));
    // Enter gives 77 and the click gives Do; the press on the hidden button adds nothing, or there
    // would be three.
    EXPECT_EQ(recorder.commands.size(), 2u) << Show(recorder.commands);
}

TEST_F(DialogTest, DialogThatNeverEndsIsEndedWithIdcancel) {
    auto endless = std::make_shared<win16::NonInteractiveBackend>();
    // Takes the place of the fixture's scripted backend, which has nothing queued here; TearDown
    // clears whichever backend is set.
    win16::SetUiBackend(endless);
    int asked = 0;
    int result = win16::RunModalDialog(SmallDialog(), host, [&](HWND, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_COMMAND) ++asked;
        return FALSE;
    });
    EXPECT_EQ(result, IDCANCEL);
    // The procedure ignores each command, so the loop itself has to give up, which it does after
    // 1000 of them.
    EXPECT_EQ(asked, 1000);
}

TEST_F(DialogTest, MessageBoxInsideADialogRunsItsOwnLoop) {
    script->ExpectDialogAction(win16::PressButton(kDo));
    // The box opens while the Do command is still being handled, so its answer is needed before
    // the dialog asks for Enter. The script takes the caption first, MessageBox the text first.
    script->ExpectMessageBox("Inner", "Sure?", MB_YESNO, IDYES);
    script->ExpectDialogAction(win16::KeyEnter());
    int answer = 0;
    int result = win16::RunModalDialog(SmallDialog(), host, [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_COMMAND && w == kDo) answer = MessageBox(dialog, "Sure?", "Inner", MB_YESNO);
        if (m == WM_COMMAND && w == IDOK) EndDialog(dialog, 3);
        return m == WM_COMMAND;
    });
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(result, 3);
    ASSERT_EQ(script->Boxes().size(), 1u);
    // The box is owned by the dialog that opened it, whose handle is known only inside the
    // procedure.
    EXPECT_NE(script->Boxes()[0].owner, 0);
}

TEST_F(DialogTest, NestedDialogsEachEndTheirOwnLoop) {
    // Both dialogs draw on the same script, so the order of these lines decides which loop gets
    // which key: the inner one starts during Do and takes Escape before the outer one asks again.
    script->ExpectDialogAction(win16::PressButton(kDo));
    script->ExpectDialogAction(win16::KeyEscape());  // the inner one
    script->ExpectDialogAction(win16::KeyEnter());   // the outer one again
    int inner = 0;
    int outer = win16::RunModalDialog(SmallDialog(), host, [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_COMMAND && w == kDo) {
            Recorder recorder;
            inner = win16::RunModalDialog(SmallDialog(), dialog, recorder.Procedure());
        }
        if (m == WM_COMMAND && w == IDOK) EndDialog(dialog, 8);
        return m == WM_COMMAND;
    });
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_EQ(outer, 8);
    // Counts controls as well as dialogs, so both must have been destroyed with all their
    // children.
    EXPECT_EQ(win16::testing::LiveWindows(), 1u) << "only the host is left";
}

TEST_F(DialogTest, DialogLiesAtItsTemplatePositionFromTheOwnersClientArea) {
    Recorder recorder;
    script->ExpectDialogAction(win16::KeyEnter());
    Run(recorder);
    // Host client origin (104,72); template (8,16) is (12,26) pixels; the
    // caption bar and the modal frame lie around the client area.
    const auto& view = script->Views().front();
    EXPECT_EQ(view.rect.left, 104 + 12 - 4);
    // The template places the client area, so the frame of 4 and the caption of 18 go outwards
    // from it: 98 - 22 = 76.
    EXPECT_EQ(view.rect.top, 72 + 26 - 4 - 18);
    EXPECT_EQ(view.rect.right - view.rect.left, 240 + 8) << "160 units are 240 pixels";
    EXPECT_EQ(view.rect.bottom - view.rect.top, 130 + 8 + 18) << "80 units are 130 pixels";
    const auto* name = view.Control(kName);
    // Control rectangles in a view are in screen coordinates: the field's (4,16) units are (6,26)
    // pixels from the dialog's client origin (116,98), which gives (122,124).
    EXPECT_EQ(name->rect.left, 104 + 12 + 6);
    EXPECT_EQ(name->rect.top, 72 + 26 + 26);
    EXPECT_EQ(name->text, "first");
}

TEST_F(DialogTest, InitGetsTheParameterAndTheFocusGoesToTheFirstTabStop) {
    LPARAM seen = 0;
    script->ExpectDialogAction(win16::KeyEnter());
    win16::RunModalDialog(
        SmallDialog(), host,
        [&](HWND dialog, UINT m, WPARAM w, LPARAM l) -> BOOL {
            if (m == WM_INITDIALOG) {
                // The value has bits in both words, so a parameter cut to 16 bits would show.
                seen = l;
                // For WM_INITDIALOG wParam names the control about to get the focus.
                EXPECT_EQ(w, GetDlgItem(dialog, kName));
                // TRUE lets the dialog manager set that focus; FALSE would mean the procedure had
                // set it itself.
                return TRUE;
            }
            if (m == WM_COMMAND && w == IDOK) {
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kName));
                EndDialog(dialog, 0);
            }
            return FALSE;
        },
        0x12345678);
    EXPECT_EQ(seen, 0x12345678);
}

TEST_F(DialogTest, DialogBoxWithoutItsTemplateFails) {
    // A registered module without resources, so the instance is known and only the template is
    // absent.
    auto module = win16::ModuleInfo{};
    HINSTANCE instance = win16::RegisterModuleInfo(module);
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(16000), host, 0), -1);
    EXPECT_EQ(DialogBox(0x4321, MAKEINTRESOURCE(16000), host, 0), -1) << "an unknown instance";
    EXPECT_TRUE(script->Views().empty());
}

TEST_F(DialogTest, DialogBoxRunsATemplateResourceWithoutGlobalMemory) {
    win16::ModuleInfo module;
    module.resources.push_back(
        {win16::ResourceId::Number(5), win16::ResourceId::Number(300), win16::SerializeDialogTemplate(SmallDialog())});
    HINSTANCE instance = win16::RegisterModuleInfo(module);
    // Static because a lambda that captures nothing can still use it, and only such a lambda
    // converts to the plain function pointer that the unary plus asks for.
    static HWND dialogSeen = 0;
    win16::FarProc proc(+[](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        dialogSeen = dialog;
        if (m == WM_COMMAND && w == IDOK) EndDialog(dialog, 9);
        return FALSE;
    });
    script->ExpectDialogAction(win16::KeyEnter());
    // Reset after the module is registered, so that only what DialogBox allocates is counted.
    win16::testing::ResetCounters();
    EXPECT_EQ(DialogBox(instance, MAKEINTRESOURCE(300), host, proc.address()), 9);
    EXPECT_EQ(win16::testing::GetCounters().globalAlloc, 0);
    EXPECT_FALSE(IsWindow(dialogSeen)) << "destroyed when it ended";
}

}  // namespace
