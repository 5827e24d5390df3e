// The three UI backends.
#include <sstream>

#include "platform/win16/user/dialog_manager.h"
#include "user_fixture.h"
#include "win16/dialog_template.h"

namespace {

constexpr int kName = 1152, kInterlace = 1040;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

win16::DialogTemplate NameDialog() {
    win16::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.cx = 100, dialog.cy = 60;
    dialog.caption = "Save";
    dialog.items = {
        {4, 4, 40, 8, -1, kChild, "STATIC", "File &Name:"},
        {4, 14, 60, 12, kName, kChild | WS_TABSTOP, "EDIT", "sunset.ham"},
        {4, 30, 60, 10, kInterlace, kChild | BS_AUTOCHECKBOX, "BUTTON", "&Interlace"},
        {4, 44, 40, 14, IDOK, kChild | BS_DEFPUSHBUTTON, "BUTTON", "OK"},
        {50, 44, 40, 14, IDCANCEL, kChild, "BUTTON", "Cancel"},
    };
    return dialog;
}

win16::DialogTemplate TextOnlyDialog() {
    win16::DialogTemplate dialog;
    dialog.style = WS_POPUP | DS_MODALFRAME;
    dialog.cx = 100, dialog.cy = 30;
    dialog.items = {
        {0, 4, 100, 10, -1, kChild | SS_CENTER, "STATIC", "Amiga HAM Export V 2.5"},
        {0, 20, 40, 8, IDOK, WS_CHILD | BS_DEFPUSHBUTTON, "BUTTON", ""},
    };
    return dialog;
}

struct Outcome {
    int result = 0;
    std::string name;
    bool interlace = false;
};

// Runs the name dialog; OK keeps the fields, Cancel ends with IDCANCEL.
Outcome RunNameDialog(HWND owner = 0) {
    Outcome outcome;
    outcome.result = win16::RunModalDialog(NameDialog(), owner, [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m != WM_COMMAND || (w != IDOK && w != IDCANCEL)) return FALSE;
        char name[64];
        GetDlgItemText(dialog, kName, name, sizeof name);
        outcome.name = name;
        outcome.interlace = SendDlgItemMessage(dialog, kInterlace, BM_GETCHECK, 0, 0) != 0;
        EndDialog(dialog, w);
        return TRUE;
    });
    return outcome;
}

TEST(TerminalBackendTest, AnswersBoxesByNumberNameOrFirstLetter) {
    struct Case {
        UINT style;
        std::string input;
        int expected;
    };
    const Case cases[] = {
        {MB_YESNO, "y\n", IDYES},       {MB_YESNO, "No\n", IDNO},
        {MB_YESNO, "2\n", IDNO},        {MB_YESNO | MB_DEFBUTTON2, "\n", IDNO},
        {MB_OKCANCEL, "\n", IDOK},      {MB_OKCANCEL, "maybe\n7\nc\n", IDCANCEL},
        {MB_YESNOCANCEL, "", IDCANCEL},  // the input has ended
        {MB_YESNO, "", IDNO},           {MB_OK, "", IDOK},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        win16::TerminalBackend terminal(in, out);
        int got = terminal.AnswerMessageBox({0, "Amiga HAM Export", "Go on?", c.style});
        EXPECT_EQ(got, c.expected) << "input \"" << c.input << "\": expected " << c.expected << ", got " << got;
    }
}

TEST(TerminalBackendTest, ShowsCaptionIconTextLinesAndButtons) {
    std::istringstream in("\n");
    std::ostringstream out;
    win16::TerminalBackend terminal(in, out);
    terminal.AnswerMessageBox({0, "Amiga HAM Export", "Disk error.\rCannot continue.", MB_OK | MB_ICONSTOP});
    EXPECT_EQ(out.str(), "\n== Amiga HAM Export ==\n[Stop]\nDisk error.\nCannot continue.\n1) OK (default)\n> ");
}

TEST(TerminalBackendTest, FillsEditsAndCheckBoxesThenPressesEnter) {
    struct Case {
        std::string input;
        int result;
        std::string name;
        bool interlace;
    };
    const Case cases[] = {
        {"\n\n", IDOK, "sunset.ham", false},  // Enter keeps both
        {"beach.ham\ny\n", IDOK, "beach.ham", true},   {"beach.ham\nmaybe\nn\n", IDOK, "beach.ham", false},
        {"beach.ham\n", IDCANCEL, "beach.ham", false},  // ended before the check box
        {"", IDCANCEL, "sunset.ham", false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        win16::SetUiBackend(std::make_shared<win16::TerminalBackend>(in, out));
        Outcome outcome = RunNameDialog();
        EXPECT_EQ(outcome.result, c.result) << "input \"" << c.input << "\"";
        EXPECT_EQ(outcome.interlace, c.interlace) << "input \"" << c.input << "\"";
        if (c.result == IDOK) {
            EXPECT_EQ(outcome.name, c.name) << "input \"" << c.input << "\"";
        }
        EXPECT_NE(out.str().find("File Name: [sunset.ham]: "), std::string::npos) << out.str();
    }
    win16::SetUiBackend(nullptr);
}

TEST(TerminalBackendTest, DialogWithOnlyTextsShowsThemAndWaitsForEnter) {
    std::istringstream in("\n");
    std::ostringstream out;
    win16::SetUiBackend(std::make_shared<win16::TerminalBackend>(in, out));
    int result = win16::RunModalDialog(TextOnlyDialog(), 0, [](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m == WM_COMMAND && w == IDOK) EndDialog(dialog, 1);
        return m == WM_COMMAND && w == IDOK;
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(out.str().find("Amiga HAM Export V 2.5\n(press Enter)"), std::string::npos) << out.str();
    win16::SetUiBackend(nullptr);
}

TEST(TerminalBackendTest, EndedInputCannotTrapADialogThatIgnoresEscape) {
    std::istringstream in("");
    std::ostringstream out;
    win16::SetUiBackend(std::make_shared<win16::TerminalBackend>(in, out));
    int actions = 0;
    int result = win16::RunModalDialog(TextOnlyDialog(), 0, [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m != WM_COMMAND) return FALSE;
        ++actions;
        if (w == IDOK) EndDialog(dialog, 1);
        return w == IDOK;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(actions, 2) << "Escape, then Enter";
    win16::SetUiBackend(nullptr);
}

TEST(NonInteractiveBackendTest, AnswersBoxesWithoutAnyone) {
    struct Case {
        bool yesToAll;
        UINT style;
        int expected;
    };
    const Case cases[] = {
        {false, MB_YESNO | MB_DEFBUTTON2, IDNO},   {true, MB_YESNO | MB_DEFBUTTON2, IDYES}, {false, MB_OKCANCEL, IDOK},
        {true, MB_OKCANCEL | MB_DEFBUTTON2, IDOK}, {true, MB_RETRYCANCEL, IDRETRY},
    };
    for (const auto& c : cases) {
        win16::NonInteractiveOptions options;
        options.yesToAll = c.yesToAll;
        win16::NonInteractiveBackend backend(options);
        int got = backend.AnswerMessageBox({0, "c", "t", c.style});
        EXPECT_EQ(got, c.expected) << "yesToAll " << c.yesToAll << ", style 0x" << std::hex << c.style;
    }
}

TEST(NonInteractiveBackendTest, CallbackAnswersFirstAndTheTranscriptGetsEveryBox) {
    std::ostringstream transcript;
    win16::NonInteractiveOptions options;
    options.yesToAll = true;
    options.transcript = &transcript;
    options.answer = [](const win16::MessageBoxInfo& box) -> std::optional<int> {
        if (box.text.find("exists") != std::string::npos) return IDNO;
        return std::nullopt;
    };
    win16::NonInteractiveBackend backend(options);
    EXPECT_EQ(backend.AnswerMessageBox({0, "Save", "beach.ham exists.\rReplace it?", MB_YESNO}), IDNO);
    EXPECT_EQ(backend.AnswerMessageBox({0, "Amiga HAM Export", "Continue?", MB_YESNO}), IDYES);
    EXPECT_EQ(transcript.str(), "Save: beach.ham exists.\nReplace it?\nAmiga HAM Export: Continue?\n");
}

TEST(NonInteractiveBackendTest, DialogActionsApplyOnTheFirstShowingOnly) {
    win16::NonInteractiveOptions options;
    options.dialogActions = {win16::TypeText(kName, "beach.bmp"), win16::SetCheck(kInterlace, true)};
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
    Outcome first = RunNameDialog();
    EXPECT_EQ(first.result, IDOK);
    EXPECT_EQ(first.name, "beach.bmp");
    EXPECT_TRUE(first.interlace);
    Outcome second = RunNameDialog();
    EXPECT_EQ(second.result, IDOK);
    EXPECT_EQ(second.name, "sunset.ham") << "the second showing just takes Enter";
    EXPECT_FALSE(second.interlace);
    win16::SetUiBackend(nullptr);
}

TEST(NonInteractiveBackendTest, DialogStillOpenAfterEnterGetsEscape) {
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>());
    std::vector<WPARAM> commands;
    int result = win16::RunModalDialog(NameDialog(), 0, [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
        if (m != WM_COMMAND) return FALSE;
        commands.push_back(w);
        if (w == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(commands, (std::vector<WPARAM>{IDOK, IDCANCEL}));
    win16::SetUiBackend(nullptr);
}

// Answers the first action of a showing itself, then hands over.
class TypesFirst : public win16::UiBackend {
  public:
    win16::NonInteractiveBackend inner;
    int AnswerMessageBox(const win16::MessageBoxInfo& box) override { return inner.AnswerMessageBox(box); }
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        if (dialog.showing == 0) return win16::TypeText(kName, "x.ham");
        return inner.NextDialogAction(dialog);
    }
};

TEST(NonInteractiveBackendTest, TakesOverAShowingAnotherBackendBegan) {
    win16::SetUiBackend(std::make_shared<TypesFirst>());
    for (int showing = 0; showing < 2; ++showing) {
        Outcome outcome = RunNameDialog();
        EXPECT_EQ(outcome.result, IDOK) << "showing " << showing << ": Enter, not Escape";
        EXPECT_EQ(outcome.name, "x.ham");
    }
    win16::SetUiBackend(nullptr);
}

TEST(ScriptedBackendTest, MismatchesAndSurprisesAreErrorsAnsweredWithCancel) {
    win16::ScriptedBackend script;
    script.ExpectMessageBox("Amiga HAM Export", "Disk error. Cannot continue.", 0x10, IDOK);
    script.ExpectDialogAction(win16::KeyEnter());
    EXPECT_EQ(script.AnswerMessageBox({0, "Amiga HAM Export", "Disk error. Cannot continue.", 0x30}), IDCANCEL);
    EXPECT_EQ(script.AnswerMessageBox({0, "x", "y", 0}), IDCANCEL) << "a dialog step was next";
    EXPECT_EQ(script.NextDialogAction({}).kind, win16::UserAction::Kind::KeyEnter);
    EXPECT_EQ(script.NextDialogAction({}).kind, win16::UserAction::Kind::KeyEscape) << "after the script";
    ASSERT_EQ(script.Errors().size(), 3u) << ::testing::PrintToString(script.Errors());
    EXPECT_NE(script.Errors()[0].find("style: expected 0x10, got 0x30"), std::string::npos) << script.Errors()[0];
    EXPECT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Views().size(), 2u);
    EXPECT_EQ(script.Pending(), 0u);
}

TEST(ScriptedBackendTest, StepCanChooseItsActionFromTheView) {
    auto script = std::make_shared<win16::ScriptedBackend>();
    win16::SetUiBackend(script);
    script->ExpectDialog({"Save", {}, [](const win16::DialogView& view) {
                              return win16::TypeText(kName, view.Control(kName)->text + ".bak");
                          }});
    script->ExpectDialog({"Save", win16::KeyEnter(), nullptr});
    EXPECT_EQ(RunNameDialog().name, "sunset.ham.bak");
    EXPECT_TRUE(script->Errors().empty()) << ::testing::PrintToString(script->Errors());
    win16::SetUiBackend(nullptr);
}

}  // namespace
