// The module's save dialog around the common dialog: the file type it
// enforces, its questions, the Interlace box and its procedure instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scripted_dialog_test.h"
#include "modules/common/resources/module_resources.h"
#include "modules/common/ui/file_dialog.h"
#include "win16/backends.h"
#include "win16/module_file.h"
#include "win16/testing.h"

namespace {

using win16::DialogView;

// Runs the module's whole save dialog against a scripted user and checks the path it returns, the
// questions it asks and the Interlace value it leaves. A test queues the keys, typed names and
// expected message boxes in the order in which they will be needed, and only then calls Run, which
// comes back when the dialog is done. Afterwards it looks at the recorded views and boxes. Tests
// with several cases start a new script for each case and check it before the next. The fixture
// supplies the host window and compares the number of live procedure instances before and after.
constexpr UINT kWrongExtensionStyle = MB_YESNO | MB_ICONQUESTION;
// The common dialog's own question. It differs from the module's question above by its icon, so
// the style also shows which of the two was asked.
constexpr UINT kOverwriteStyle = MB_YESNO | MB_ICONEXCLAMATION;

// The extension is given without its dot and the corrected name without its directory, as in "bmp"
// and "pic.HAM".
std::string WrongExtensionText(const std::string& entered, const std::string& corrected) {
    return "File extension: " + entered +
           " was entered, which is not allowed.\r\rIf you continue, "
           "your file will be saved as " +
           corrected + "\r\rDo you want to continue?";
}

// Takes the full path, unlike the question about the extension.
std::string OverwriteText(const std::string& path) { return path + " already exists.\rDo you want to replace it?"; }

class FileDialogTest : public commdlg_test::ScriptedDialogTest {
  protected:
    void SetUp() override {
        instance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
        interlace = 1;
        // Counted before the dialog runs, so that tear-down can compare with this number instead
        // of relying on zero.
        procInstancesBefore = win16::testing::LiveProcInstances();
        NewScript();
        // The host's main window, whose client area lies at (24,52) sized
        // 592 x 374 (thick frame 4, caption 18).
        host = CreateWindow("VandrelleFrame", "Vandrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 600, 400, 0, 0, 0,
                            nullptr);
    }
    void TearDown() override {
        DestroyWindow(host);
        CheckScript();
        EXPECT_EQ(win16::testing::LiveProcInstances(), procInstancesBefore) << "a procedure instance is still held";
    }
    // Only queues the question and its answer. It belongs after the action that provokes the
    // question and before Run.
    void ExpectWrongExtension(const std::string& entered, const std::string& corrected, int answer) {
        ui->ExpectMessageBox("Amiga HAM Export", WrongExtensionText(entered, corrected), kWrongExtensionStyle, answer);
    }
    // A null result means the dialog was cancelled. It is turned into "(cancelled)" so that tests
    // can compare either outcome as a string. The interlace member is passed along and may be
    // changed by the call.
    std::string Run(const std::string& initialName) {
        char* chosen = ham4q::RunFileDialog(instance, host, initialName.c_str(), interlace);
        return chosen ? chosen : "(cancelled)";
    }

    HINSTANCE instance = 0;
    HWND host = 0;
    std::uint16_t interlace = 0;  // the Interlace box, in and out
    std::size_t procInstancesBefore = 0;
};

TEST_F(FileDialogTest, OpensInTheInitialNamesDirectoryWithTheNameBroughtToHam) {
    dir.AddFile("Old.HAM");
    dir.AddFile("other.png");
    std::string initial = dir / "SUNSET";
    // The name is passed in a writable buffer of the test's own, to show that adding the extension
    // and changing the case do not reach the caller's text.
    char callerBuffer[512];
    std::snprintf(callerBuffer, sizeof callerBuffer, "%s", initial.c_str());

    ui->ExpectDialogAction(win16::KeyEscape());
    EXPECT_EQ(ham4q::RunFileDialog(instance, host, callerBuffer, interlace), nullptr);
    EXPECT_EQ(std::string(callerBuffer), initial) << "the caller's buffer changed";

    ASSERT_FALSE(ui->Views().empty());
    const DialogView& view = ui->Views().front();
    EXPECT_EQ(view.owner, host);
    // The template's 264 x 134 units make 404 x 244 pixels with the frame;
    // centred across the host's client area, 24 units (39 pixels) down from
    // its top as the template places it.
    EXPECT_EQ(view.rect.left, 24 + (592 - 404) / 2);
    // The template's offset places the client area, at 52 + 39 = 91. The window's top lies above
    // that by the frame's 4 and the caption's 18, at 69.
    EXPECT_EQ(view.rect.top, 52 + 39 - 4 - 18);
    EXPECT_EQ(view.caption, "Save");
    EXPECT_EQ(Text(view, stc2), "Save File as Format &Type:");
    EXPECT_EQ(Text(view, stc1), dir.path().string());
    EXPECT_EQ(Text(view, edt1), "sunset.ham");
    EXPECT_EQ(Text(view, cmb1), "Amiga HAM(*.HAM)");
    ASSERT_NE(view.Control(lst1), nullptr);
    // The list is filtered by the type's pattern, which leaves other.png out, and it shows the
    // name in lower case although the file was made as "Old.HAM".
    EXPECT_EQ(view.Control(lst1)->items, std::vector<std::string>{"old.ham"});
    ASSERT_NE(view.Control(chx1), nullptr);
    EXPECT_TRUE(view.Control(chx1)->checked) << "the Interlace box shows interlace";
    ASSERT_NE(view.Control(pshHelp), nullptr);
    EXPECT_FALSE(view.Control(pshHelp)->visible);
}

TEST_F(FileDialogTest, HamExtensionInAnyCaseIsAcceptedWithoutAQuestion) {
    // The spelling typed is the spelling returned: "pic.HaM" comes back as it is, not as
    // "pic.HAM".
    for (std::string name : {"pic.ham", "pic.HaM", "pic.HAM"}) {
        SCOPED_TRACE(name);
        NewScript();
        TypeAndEnter(name);
        EXPECT_EQ(Run(dir / "sunset"), dir / name);
        EXPECT_TRUE(ui->Boxes().empty());
        CheckScript();
    }
}

TEST_F(FileDialogTest, WrongExtensionIsOfferedBackCorrectedAndYesTakesIt) {
    // 48 characters before the extension, to show that neither the question nor the returned path
    // cuts a long name.
    const std::string longName = "a_picture_name_longer_than_thirty_one_characters";
    struct Case {
        std::string typed;
        std::string entered;
        std::string corrected;
    };
    // The question quotes the extension as it was typed, "Bmp" for "Pic.Bmp", and the stem keeps
    // its case too. Only the new extension is in capitals.
    const Case cases[] = {
        {"pic.bmp", "bmp", "pic.HAM"},
        {"Pic.Bmp", "Bmp", "Pic.HAM"},
        {"pic.jpeg2000", "jpeg2000", "pic.HAM"},
        {longName + ".bmp", "bmp", longName + ".HAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NewScript();
        TypeAndEnter(c.typed);
        ExpectWrongExtension(c.entered, c.corrected, IDYES);
        // The script holds no further key after the question, so Yes alone must be enough to
        // finish with the corrected name.
        EXPECT_EQ(Run(dir / "sunset"), dir / c.corrected);
        ASSERT_EQ(ui->Boxes().size(), 1u);
        EXPECT_EQ(ui->Boxes()[0].owner, host) << "the question's owner";
        CheckScript();
    }
}

TEST_F(FileDialogTest, YesOnAnExistingCorrectedNameLetsTheOverwriteQuestionDecide) {
    dir.AddFile("pic.HAM");
    struct Case {
        int overwrite;
        std::string result;
    };
    // The corrected name belongs to an existing file, so Yes to the first question does not settle
    // the matter. Yes to the second returns the path; No leaves the dialog open, and the script
    // then needs an Escape to end the run.
    for (const Case& c : {Case{IDYES, dir / "pic.HAM"}, Case{IDNO, "(cancelled)"}}) {
        SCOPED_TRACE(c.overwrite);
        NewScript();
        TypeAndEnter("pic.bmp");
        ExpectWrongExtension("bmp", "pic.HAM", IDYES);
        // The dialog comes back and at once asks its own question.
        ui->ExpectMessageBox("Save As", OverwriteText(dir / "pic.HAM"), kOverwriteStyle, c.overwrite);
        if (c.overwrite == IDNO) ui->ExpectDialogAction(win16::KeyEscape());  // still open
        EXPECT_EQ(Run(dir / "sunset"), c.result);
        CheckScript();
    }
}

TEST_F(FileDialogTest, NoBringsTheDialogBackWithTheCorrectedNameInLowerCase) {
    TypeAndEnter("Pic.BMP");
    ExpectWrongExtension("BMP", "Pic.HAM", IDNO);
    ui->ExpectDialogAction(win16::KeyEnter());
    // The question offered "Pic.HAM", but the reopened dialog shows the name in lower case, and
    // Enter takes it as shown.
    EXPECT_EQ(Run(dir / "sunset"), dir / "pic.ham");
    // One view is recorded for each scripted action. Typing and Enter make the first two, in the
    // first showing, so index 2 is the dialog after No.
    ASSERT_EQ(ui->Views().size(), 3u);
    EXPECT_EQ(Text(ui->Views()[2], edt1), "pic.ham");
    EXPECT_EQ(Text(ui->Views()[2], stc1), dir.path().string()) << "the second showing's directory";
}

// Only the first showing starts in the initial name's directory; after
// No the dialog comes back where the user left it.
TEST_F(FileDialogTest, LaterShowingsStayInTheDirectoryTheUserChose) {
    dir.AddDirectory("sub");
    // A directory's name typed into the field does not end the dialog but moves it into that
    // directory. The file name on the next line is therefore taken relative to "sub".
    TypeAndEnter("sub");
    TypeAndEnter("pic.bmp");
    ExpectWrongExtension("bmp", "pic.HAM", IDNO);
    ui->ExpectDialogAction(win16::KeyEnter());
    EXPECT_EQ(Run(dir / "sunset"), dir / "sub/pic.ham");
    EXPECT_EQ(Text(ui->Views().back(), stc1), dir / "sub") << "the last showing's directory";
}

TEST_F(FileDialogTest, NameInAMissingDirectoryIsRefusedAndTheDialogStays) {
    TypeAndEnter("missing/pic.ham");
    // The common dialog refuses the path itself, under its own caption, and the module asks
    // nothing. The dialog stays open afterwards, hence the Escape.
    ui->ExpectMessageBox("Save As",
                         (dir / "missing") + "\rPath does not exist.\rPlease verify the correct path was given.",
                         MB_OK | MB_ICONEXCLAMATION, IDOK);
    ui->ExpectDialogAction(win16::KeyEscape());
    EXPECT_EQ(Run(dir / "sunset"), "(cancelled)");
}

TEST_F(FileDialogTest, InterlaceIsTakenOnOkAndKeptOnCancel) {
    struct Case {
        std::uint16_t before;
        bool ticked;
        win16::UserAction end;
        std::uint16_t after;
    };
    // In all four cases the box is set to the opposite of the value passed in. A value that stays
    // the same after Escape or Cancel therefore shows that the box's state was dropped, and one
    // that flips after Enter that it was taken.
    const Case cases[] = {
        {1, false, win16::KeyEscape(), 1},
        {1, false, win16::KeyEnter(), 0},
        {0, true, win16::KeyEnter(), 1},
        {0, true, win16::PressButton(IDCANCEL), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.ticked ? " ticked" : " unticked"));
        NewScript();
        interlace = c.before;
        ui->ExpectDialogAction(win16::SetCheck(chx1, c.ticked));
        ui->ExpectDialogAction(c.end);
        Run(dir / "sunset");
        EXPECT_EQ(interlace, c.after);
        CheckScript();
    }
}

TEST_F(FileDialogTest, LongPathsAreReturnedWhole) {
    std::string deep;
    // Six names of 50 characters with five slashes between them make 305 characters, before the
    // test directory and "/sunset" are added. That is beyond the classic path limit of 260.
    for (int level = 0; level < 6; ++level)
        deep += (level ? "/" : "") + std::string(50, static_cast<char>('a' + level));
    dir.AddDirectory(deep);
    const std::string initial = dir / (deep + "/sunset");
    // Makes sure the path is really long, as the test would prove nothing with a short one.
    ASSERT_GT(initial.size(), 300u);
    ui->ExpectDialogAction(win16::KeyEnter());
    EXPECT_EQ(Run(initial), dir / (deep + "/sunset.ham"));
}

// No name, or a pattern: the name field gets the type's pattern and the
// file list is filtered by it.
TEST_F(FileDialogTest, EmptyOrPatternNameShowsTheTypesPattern) {
    dir.AddFile("old.ham");
    dir.AddFile("other.bmp");
    // A pattern of the caller's does not survive: "*.bmp" is replaced by the type's own pattern,
    // and other.bmp is missing from the list.
    for (std::string initial : {std::string(), dir / "*", dir / "*.bmp"}) {
        SCOPED_TRACE("initial name \"" + initial + "\"");
        NewScript();
        ui->ExpectDialogAction(win16::KeyEscape());
        EXPECT_EQ(Run(initial), "(cancelled)");
        CheckScript();
        ASSERT_FALSE(ui->Views().empty());
        EXPECT_EQ(Text(ui->Views().front(), edt1), "*.ham");
        // An empty name brings no directory either, so the list would show a directory whose files
        // this test does not control.
        if (initial.empty()) continue;
        ASSERT_NE(ui->Views().front().Control(lst1), nullptr);
        EXPECT_EQ(ui->Views().front().Control(lst1)->items, std::vector<std::string>{"old.ham"});
    }
}

TEST_F(FileDialogTest, NameWithoutDirectoryStartsInTheDialogsDirectory) {
    ui->ExpectDialogAction(win16::KeyEscape());
    Run("sunset");
    ASSERT_FALSE(ui->Views().empty());
    // Without a directory in the name, the dialog opens in the process's current directory, not in
    // the test's own.
    EXPECT_EQ(Text(ui->Views().front(), stc1), std::filesystem::current_path().string());
    EXPECT_EQ(Text(ui->Views().front(), edt1), "sunset.ham");
}

}  // namespace
