// MessageBox: what the backend is shown, and answers kept to the buttons.
#include "user_fixture.h"

namespace {

using user_test::UserTest;

// Answers every box with one fixed number.
class FixedAnswer : public win16::UiBackend {
  public:
    explicit FixedAnswer(int answer) : answer_(answer) {}
    int AnswerMessageBox(const win16::MessageBoxInfo&) override { return answer_; }
    // The interface requires it; Escape would end a dialog, though these tests open none.
    win16::UserAction NextDialogAction(const win16::DialogView&) override { return win16::KeyEscape(); }

  private:
    int answer_;
};

TEST(MessageBoxTest, AnswerThatIsNotAButtonBecomesTheDefaultButton) {
    struct Case {
        UINT style;
        int answer;
        int expected;
    };
    // An answer counts only if the box has that button. MB_YESNO has no OK, so IDOK becomes the
    // default, IDYES; with MB_DEFBUTTON2 the answer 0 becomes the second button, IDNO.
    const Case cases[] = {
        {MB_OK, IDCANCEL, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDYES, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDOK, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 99, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDOK, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDOK, IDRETRY},  // no third button: the first
        {MB_OKCANCEL | MB_ICONINFORMATION, IDOK, IDOK},
    };
    for (const auto& c : cases) {
        win16::SetUiBackend(std::make_shared<FixedAnswer>(c.answer));
        int got = MessageBox(0, "text", "caption", c.style);
        EXPECT_EQ(got, c.expected) << "style 0x" << std::hex << c.style << ", answer " << std::dec << c.answer
                                   << ": expected " << c.expected << ", got " << got;
    }
    // These tests have no fixture to clean up after them, so the backend must be reset here or it
    // would answer later tests.
    win16::SetUiBackend(nullptr);
}

TEST_F(UserTest, BackendIsShownTheBoxAsGiven) {
    script->ExpectMessageBox("Amiga HAM Export", "Disk error.\rCannot continue.", 0x10, IDOK);
    EXPECT_EQ(MessageBox(host, "Disk error.\rCannot continue.", "Amiga HAM Export", 0x10), IDOK);
    ASSERT_EQ(script->Boxes().size(), 1u);
    EXPECT_EQ(script->Boxes()[0].owner, host);
}

TEST_F(UserTest, BoxWithoutACaptionIsCaptionedError) {
    // A null caption turns into "Error" and a null text into an empty one. The script notes a
    // mismatch, and TearDown reports it.
    script->ExpectMessageBox("Error", "", MB_OK, IDOK);
    MessageBox(host, nullptr, nullptr, MB_OK);
}

TEST(MessageBoxTest, DefaultBackendAnswersWithoutWaiting) {
    win16::SetUiBackend(nullptr);
    // The default backend picks the default button: the second here, the first when no
    // MB_DEFBUTTON flag is given.
    EXPECT_EQ(MessageBox(0, "Replace?", "Save", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(0, "Go on?", "Save", MB_OKCANCEL), IDOK);
}

}  // namespace
