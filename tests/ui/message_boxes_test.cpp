// The module's message boxes: texts, caption, style and owner.
#include <string>

#include "resources/string_ids.h"
#include "ui/message_boxes.h"
#include "ui_fixture.h"

namespace {

using ui_test::UiTest;

// Checks what the message box functions ask of the platform and what they hand back, with a
// scripted backend standing in for the user. Each test scripts the expected box and its answer
// first and then makes the call, and the fixture's TearDown fails the test if the script has
// recorded errors.
const std::string kCaption = "Amiga HAM Export";

TEST_F(UiTest, BoxesShowTheirStringWithTheCaptionStyleAndHostAsOwner) {
    struct Case {
        const char* what;
        std::function<void()> show;
        std::string text;
        // 0x10 is the stop icon with a lone OK button; 0x41 is the information icon (0x40) with OK
        // and Cancel (0x01).
        UINT style;
    };
    const Case cases[] = {
        {"disk error", [this] { ham4q::ShowErrorMessage(Ui(), ham4q::idsDiskError); }, "Disk error. Cannot continue.", 0x10},
        {"foreign host", [this] { ham4q::ShowErrorMessage(Ui(), ham4q::idsForeignHost); },
         "Sorry, this filter requires\rVandrelle 2.5 specific features.", 0x10},
        {"size warning", [this] { ham4q::AskOkCancel(Ui(), ham4q::idsSizeWarning); },
         "Warning:\rthe image is not a standard\rsize. Some software may not be\rable to read this "
         "file.\r\rcommon sizes are:\r320x200  320x400",
         0x41},
    };
    for (const auto& c : cases) {
        script->ExpectMessageBox(kCaption, c.text, c.style, IDOK);
        c.show();
        // Calling back() on an empty list is undefined, so a missing box has to end the test here.
        ASSERT_FALSE(script->Boxes().empty()) << c.what;
        EXPECT_EQ(script->Boxes().back().owner, host) << c.what;
    }
}

TEST_F(UiTest, AskOkCancelGivesTwoOnlyForCancel) {
    struct Case {
        int answer;
        int expected;
    };
    const Case cases[] = {{IDCANCEL, 2}, {IDOK, 1}, {IDYES, 1}};  // IDYES is no button: OK
    for (const auto& c : cases) {
        // Caption, text and style stay unset, as this test is about the answer alone.
        script->ExpectMessageBox({std::nullopt, std::nullopt, std::nullopt, c.answer});
        int got = ham4q::AskOkCancel(Ui(), ham4q::idsSizeWarning);
        EXPECT_EQ(got, c.expected) << "answer " << c.answer << ": expected " << c.expected << ", got " << got;
    }
}

std::string Question(const std::string& extension, const std::string& name) {
    return "File extension: " + extension + " was entered, which is not allowed.\r\r"
           "If you continue, your file will be saved as " + name + "\r\rDo you want to continue?";
}

TEST_F(UiTest, FormattedMessageShowsALongNameWhole) {
    // 304 characters with the extension, more than a 256-byte buffer could hold.
    std::string name = std::string(300, 'n') + ".HAM";
    // A second window, distinct from host, shows that the owner comes from the context passed in.
    HWND dialogOwner = CreateWindow("Other", "", WS_POPUP, 0, 0, 10, 10, host, 0, 0, nullptr);
    script->ExpectMessageBox(kCaption, Question("bmp", name), 0x24, IDNO);
    EXPECT_EQ(ham4q::ShowFormattedMessage({instance, dialogOwner}, ham4q::idsWrongExtension, 0x24, {"bmp", name.c_str()}),
              IDNO);
    ASSERT_EQ(script->Boxes().size(), 1u);
    EXPECT_EQ(script->Boxes()[0].owner, dialogOwner) << "the owner it is given";
}

TEST_F(UiTest, FormattedMessageWithTooFewArgumentsLeavesTheRestEmpty) {
    // One argument for two places: the text runs "saved as " straight into the line breaks.
    script->ExpectMessageBox(kCaption, Question("None", ""), 0x24, IDYES);
    EXPECT_EQ(ham4q::ShowFormattedMessage(Ui(), ham4q::idsWrongExtension, 0x24, {"None"}), IDYES);
}

}  // namespace
