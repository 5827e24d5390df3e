// The module's message boxes: texts, caption, style and owner; and the
// About box: how it closes, where it stands, what it leaves behind.
#include <string>

#include "modules/common/resources/string_ids.h"
#include "modules/common/ui/message_boxes.h"
#include "ui_fixture.h"

namespace {

using ui_test::UiTest;

// Checks the module's message boxes and its About box against a scripted backend, which gives the
// answers and records what was shown. The message tests queue a box with its answer, call the
// module and check the result or the recorded owner. The About tests queue keys and clicks
// instead, and read the recorded views for the box's lines, place and moment of closing. The host
// window and the script come from the fixture. One test puts backends of its own in the script's
// place and has to set it back at the end.
const std::string kCaption = "Amiga HAM Export";

TEST_F(UiTest, BoxesShowTheirStringWithTheCaptionStyleAndHostAsOwner) {
    struct Case {
        const char* what;
        std::function<void()> show;
        std::string text;
        UINT style;
    };
    // The styles are written as numbers: 0x10 is the stop icon with an OK button, 0x41 the
    // information icon with OK and Cancel. The lambdas delay the calls until the loop has queued
    // the matching box.
    const Case cases[] = {
        {"disk error", [this] { ham4q::ShowErrorMessage(Ui(), ham4q::idsDiskError); }, "Disk error. Cannot continue.",
         0x10},
        {"foreign host", [this] { ham4q::ShowErrorMessage(Ui(), ham4q::idsForeignHost); },
         "Sorry, this filter requires\rVandrelle 2.5 specific features.", 0x10},
        {"size warning", [this] { ham4q::AskOkCancel(Ui(), ham4q::idsSizeWarning); },
         "Warning:\rthe image is not a standard\rsize. Some software may not be\rable to read this "
         "file.\r\rcommon sizes are:\r320x200  320x400",
         0x41},
    };
    for (const auto& c : cases) {
        // Has to be queued before the call, since the box is answered while the call is still
        // running.
        script->ExpectMessageBox(kCaption, c.text, c.style, IDOK);
        c.show();
        ASSERT_FALSE(script->Boxes().empty()) << c.what;
        EXPECT_EQ(script->Boxes().back().owner, host) << c.what;
    }
}

TEST_F(UiTest, AskOkCancelGivesTwoOnlyForCancel) {
    struct Case {
        int answer;
        int expected;
    };
    // The answer is not passed through: IDYES is 6 but comes out as 1. Whatever is not Cancel
    // counts as OK.
    const Case cases[] = {{IDCANCEL, 2}, {IDOK, 1}, {IDYES, 1}};  // IDYES is no button: OK
    for (const auto& c : cases) {
        // Caption, text and style are left open here, as the test before this one covers them.
        // Only the answer matters.
        script->ExpectMessageBox({std::nullopt, std::nullopt, std::nullopt, c.answer});
        int got = ham4q::AskOkCancel(Ui(), ham4q::idsSizeWarning);
        EXPECT_EQ(got, c.expected) << "answer " << c.answer << ": expected " << c.expected << ", got " << got;
    }
}

// The extension comes first and the name second, the same order in which the tests pass them to
// ShowFormattedMessage.
std::string Question(const std::string& extension, const std::string& name) {
    return "File extension: " + extension +
           " was entered, which is not allowed.\r\r"
           "If you continue, your file will be saved as " +
           name + "\r\rDo you want to continue?";
}

TEST_F(UiTest, FormattedMessageShowsALongNameWhole) {
    // 304 characters with the extension, more than a 256-byte buffer would hold.
    std::string name = std::string(300, 'n') + ".HAM";
    // A window other than the host, so that a box which always took the host as its owner would
    // fail the check below.
    HWND dialogOwner = CreateWindow("Other", "", WS_POPUP, 0, 0, 10, 10, host, 0, 0, nullptr);
    // 0x24 is Yes and No with the question mark icon. The answer No must come back unchanged.
    script->ExpectMessageBox(kCaption, Question("bmp", name), 0x24, IDNO);
    EXPECT_EQ(
        ham4q::ShowFormattedMessage({instance, dialogOwner}, ham4q::idsWrongExtension, 0x24, {"bmp", name.c_str()}),
        IDNO);
    ASSERT_EQ(script->Boxes().size(), 1u);
    EXPECT_EQ(script->Boxes()[0].owner, dialogOwner) << "the owner it is given";
}

TEST_F(UiTest, FormattedMessageWithTooFewArgumentsLeavesTheRestEmpty) {
    // The string has places for two arguments and gets one. The place of the name stays empty, so
    // "saved as " is followed directly by the line breaks.
    script->ExpectMessageBox(kCaption, Question("None", ""), 0x24, IDYES);
    EXPECT_EQ(ham4q::ShowFormattedMessage(Ui(), ham4q::idsWrongExtension, 0x24, {"None"}), IDYES);
}

class AboutBoxTest : public UiTest {
  protected:
    void SetUp() override { UiTest::SetUp(); }
};

TEST_F(AboutBoxTest, ClosesOnEnterAndOnAClickButNotOnEscape) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;  // the last one closes it
    };
    // Escape must leave the box open, so in these cases it is always followed by something that
    // does close it.
    const Case cases[] = {
        {"Enter", {win16::KeyEnter()}},
        {"a click on the text", {win16::ClickAt(20, 20)}},
        {"a click on the hidden button's place", {win16::ClickAt(110, 120)}},
        {"Escape, then Enter", {win16::KeyEscape(), win16::KeyEnter()}},
        {"Escape twice, then a click", {win16::KeyEscape(), win16::KeyEscape(), win16::ClickAt(1, 1)}},
    };
    for (const auto& c : cases) {
        // A new backend for each case, so that the counts of views and pending actions start at
        // zero.
        auto keys = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(keys);
        for (const auto& action : c.actions) keys->ExpectDialogAction(action);
        ham4q::ShowAboutBox(Ui());
        // One view is recorded per action. If Escape closed the box, "Escape, then Enter" would
        // give one view instead of two and leave the Enter pending.
        EXPECT_EQ(keys->Views().size(), c.actions.size()) << c.what << ": closed too early or too late";
        EXPECT_EQ(keys->Pending(), 0u) << c.what;
        EXPECT_TRUE(keys->Errors().empty()) << c.what << ": " << ::testing::PrintToString(keys->Errors());
    }
    // The loop leaves the last case's backend in place, so the fixture's script is put back here.
    win16::SetUiBackend(this->script);
}

TEST_F(AboutBoxTest, ShowsItsLinesOwnedByTheHostAndLeavesNothingBehind) {
    script->ExpectDialogAction(win16::KeyEnter());
    ham4q::ShowAboutBox(Ui());
    ASSERT_EQ(script->Views().size(), 1u);
    const auto& view = script->Views()[0];
    EXPECT_EQ(view.owner, host);
    EXPECT_EQ(view.caption, "") << "no title bar";
    std::vector<std::string> lines;
    // The template has six items, five lines of text and the hidden button. Picking the static
    // controls leaves the five lines, in template order.
    for (const auto& control : view.controls)
        if (control.className == "STATIC") lines.push_back(control.text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Amiga HAM Export V 2.5");
    EXPECT_EQ(lines[2], "A Vandrelle plug-in export module");
    EXPECT_EQ(lines[3], "which writes images in Amiga HAM format.");
    // The procedure instance made for the dialog must be released by the time the call returns.
    EXPECT_EQ(win16::testing::LiveProcInstances(), 0u);
    EXPECT_EQ(win16::testing::LiveWindows(), 1u) << "only the host is left";
}

// The box is 184 x 84 dialog units: 276 x 137 pixels inside a modal frame
// of 4, so 284 x 145 on the screen.
TEST_F(AboutBoxTest, IsCentredOverTheHostWindowAndKeptOnTheScreen) {
    struct Case {
        const char* what;
        int hostX, hostY, hostWidth, hostHeight;
        int x, y;
    };
    // Centring gives 100 + (400 - 284) / 2 = 158 and, rounded down, 50 + (300 - 145) / 2 = 127.
    // Near the right edge 500 + 58 would reach past the screen, so x is held at 640 - 284 = 356. A
    // host smaller than the box puts it on the host's own corner. Only the right and bottom edges
    // hold the box back: with a host at -200 it stays at -142.
    const Case cases[] = {
        {"centred over frame and caption", 100, 50, 400, 300, 100 + 58, 50 + 77},
        {"near the right edge", 500, 50, 400, 300, 640 - 284, 50 + 77},
        {"near the bottom edge", 100, 400, 400, 300, 100 + 58, 480 - 145},
        {"host smaller than the box", 20, 30, 100, 60, 20, 30},
        {"host partly off the near edges", -200, -100, 400, 300, -200 + 58, -100 + 77},
        {"host larger than the screen", 0, 0, 2000, 1000, 640 - 284, 480 - 145},
    };
    for (const auto& c : cases) {
        // The same host is moved and resized for each case, not created anew. The script goes on
        // collecting views meanwhile, which is why the last one is read below.
        SetWindowPos(host, 0, c.hostX, c.hostY, c.hostWidth, c.hostHeight, SWP_NOZORDER);
        script->ExpectDialogAction(win16::KeyEnter());
        ham4q::ShowAboutBox(Ui());
        ASSERT_FALSE(script->Views().empty());
        const RECT& rect = script->Views().back().rect;
        EXPECT_EQ(rect.right - rect.left, 284);
        EXPECT_EQ(rect.bottom - rect.top, 145);
        EXPECT_EQ(rect.left, c.x) << c.what << ": expected x " << c.x << ", got " << rect.left;
        EXPECT_EQ(rect.top, c.y) << c.what << ": expected y " << c.y << ", got " << rect.top;
    }
}

}  // namespace
