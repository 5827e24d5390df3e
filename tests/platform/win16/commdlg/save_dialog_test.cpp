// The platform's common Save dialog: what it lists, what it does with the
// name field, its questions, its errors and its hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/scripted_dialog_test.h"
#include "modules/common/resources/module_resources.h"
#include "win16/backends.h"
#include "win16/module_file.h"
#include "win16/windows.h"

namespace {

using win16::DialogView;
using win16::UserAction;

// Drives GetSaveFileName against a temporary directory and a scripted user, then checks the views
// shown, the buffers written back and the error code. A test queues its user actions and box
// answers first, makes the call, then reads the views recorded in ui. One view is recorded for
// each user action the dialog asks for, so Views()[n] is what the user saw after n actions. The
// fixture's ofn record, its buffers and the script are shared by all steps of a test, so tests
// that loop call NewScript before each pass. A derived fixture adds a hook procedure, whose
// behaviour is set through the global hookLog.
constexpr char kFilter[] = "Pictures (*.HAM)\0*.HAM\0Text\0*.TXT;*.DOC\0";
constexpr UINT kQuestion = MB_YESNO | MB_ICONEXCLAMATION;
constexpr UINT kNotice = MB_OK | MB_ICONEXCLAMATION;

std::vector<std::string> Items(const DialogView& view, int id) {
    const win16::ControlView* control = view.Control(id);
    // A control the dialog does not have reads as an empty list instead of a null dereference.
    return control ? control->items : std::vector<std::string>{};
}

// An action on the list entry that shows `text`.
win16::ScriptedBackend::DialogStep OnEntry(UserAction (*make)(int, int), int list, std::string text) {
    win16::ScriptedBackend::DialogStep step;
    // The entry is looked up only when the dialog asks for the action, because its index depends
    // on the directory and filter shown by then. The captures are copies since the step is used
    // after OnEntry has returned.
    step.choose = [=](const DialogView& view) {
        auto items = Items(view, list);
        auto at = std::find(items.begin(), items.end(), text);
        // ASSERT_NE cannot be used in a lambda that returns a value. A missing text is therefore
        // recorded as a failure and the step goes on with the index one past the last entry.
        EXPECT_NE(at, items.end()) << "no entry " << text << " in list " << list;
        return make(list, static_cast<int>(at - items.begin()));
    };
    return step;
}

class SaveDialogTest : public commdlg_test::ScriptedDialogTest {
  protected:
    // The names are chosen for the rules under test: B.HAM for case, the .txt and .doc files for
    // the second filter, and the two dot names because neither may appear in a list.
    void SetUp() override {
        dir.AddFile("a.ham");
        dir.AddFile("B.HAM");
        dir.AddFile("c.txt");
        dir.AddFile("d.doc");
        dir.AddFile(".hidden.ham");
        dir.AddDirectory("Sub");
        dir.AddDirectory(".git");
        NewScript();
        // The dialog expects the 16-bit record's size here, not sizeof(OPENFILENAME) in this
        // build, which it refuses with CDERR_STRUCTSIZE.
        ofn.lStructSize = OPENFILENAME_SIZE16;
        // The filter is a run of label and pattern strings ended by an empty string. The literal
        // writes one \0 after the last patterns, and its own terminator supplies the empty string
        // that ends the run.
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // The record keeps only a pointer, so start must stay alive and unchanged while ofn is in
        // use.
        ofn.lpstrInitialDir = start.c_str();
        ofn.lpstrDefExt = "ham";
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    }
    void TearDown() override { CheckScript(); }

    // Returns a reference, so the empty case needs an object that outlives the call: the static
    // view, which has no controls. Checks on it then fail in the ordinary way instead of calling
    // front() on an empty vector.
    const DialogView& FirstView() {
        static const DialogView none;
        return ui->Views().empty() ? none : ui->Views().front();
    }

    // This initializer may use dir because the base class, which holds it, is constructed before
    // the members of this class.
    std::string start = dir.path().string();
    // Empty at the start, so no name is proposed unless a test copies one in before the call.
    char file[512] = {};
    char title[64] = {};
    OPENFILENAME ofn{};
};

TEST_F(SaveDialogTest, RejectsARecordOfAnotherSize) {
    // 71 and 73 lie one byte either side of the accepted size, so a check for "at least" or "at
    // most" would be caught. The last value is the native record's size.
    for (DWORD size : {DWORD{0}, DWORD{71}, DWORD{73}, static_cast<DWORD>(sizeof(OPENFILENAME))}) {
        ofn.lStructSize = size;
        EXPECT_FALSE(GetSaveFileName(&ofn)) << "size " << size;
        EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_STRUCTSIZE}) << "size " << size;
    }
    EXPECT_TRUE(ui->Views().empty()) << "no dialog may be shown";
}

// A name with an extension keeps it, one without gets lpstrDefExt, and relative parts are resolved
// from the start directory: "./Sub/../pic.bmp" comes back as "pic.bmp" directly under start.
TEST_F(SaveDialogTest, NameFieldBecomesFullPathWithDefaultExtension) {
    struct Case {
        std::string typed;
        std::string expected;  // relative to the start directory
    };
    const Case cases[] = {
        {"pic", "pic.ham"},
        {"pic.txt", "pic.txt"},
        {"Sub/pic", "Sub/pic.ham"},
        {"./Sub/../pic.bmp", "pic.bmp"},
        {start + "/Sub/abs", "Sub/abs.ham"},
        {"a_name_much_longer_than_thirty_one_characters.ham", "a_name_much_longer_than_thirty_one_characters.ham"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NewScript();
        ofn.lpstrInitialDir = start.c_str();
        TypeAndEnter(c.typed);
        ASSERT_TRUE(GetSaveFileName(&ofn));
        std::string expected = dir / c.expected;
        std::string name = std::filesystem::path(expected).filename().string();
        EXPECT_EQ(std::string(file), expected);
        EXPECT_EQ(std::string(title), name);
        // Both offsets count characters from the start of file. For "/t/Sub/pic.ham" nFileOffset
        // is 7, the "p" of "pic", and nFileExtension is 11, the first character after the dot.
        EXPECT_EQ(std::string(file + ofn.nFileOffset), name);
        EXPECT_EQ(std::string(file + ofn.nFileExtension), name.substr(name.rfind('.') + 1));
        CheckScript();
    }
}

TEST_F(SaveDialogTest, CancelReturnsFalseWithoutErrorAndLeavesTheBuffer) {
    for (UserAction cancel : {win16::KeyEscape(), win16::PressButton(IDCANCEL)}) {
        NewScript();
        std::strcpy(file, "keep");
        // Something is typed before the cancel, so an unchanged buffer shows that the name field
        // is copied out only when the dialog is accepted.
        ui->ExpectDialogAction(win16::TypeText(edt1, "other"));
        ui->ExpectDialogAction(cancel);
        EXPECT_FALSE(GetSaveFileName(&ofn));
        // FALSE alone does not tell a cancel from a failure; callers tell them apart by the zero
        // error code.
        EXPECT_EQ(CommDlgExtendedError(), DWORD{0});
        EXPECT_STREQ(file, "keep");
        CheckScript();
    }
}

TEST_F(SaveDialogTest, ListsMatchingFilesInLowerCaseAndTheSubdirectories) {
    std::strcpy(file, "start.ham");
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    const DialogView& view = FirstView();
    // "*.HAM" matches without regard to case and the entries are shown in lower case, so B.HAM
    // appears as "b.ham". The file ".hidden.ham" is left out although it fits the pattern.
    EXPECT_EQ(Items(view, lst1), (std::vector<std::string>{"a.ham", "b.ham"}));
    EXPECT_EQ(Items(view, lst2), (std::vector<std::string>{"[..]", "[sub]"}));
    EXPECT_EQ(Text(view, stc1), start);
    EXPECT_EQ(Items(view, cmb1), (std::vector<std::string>{"Pictures (*.HAM)", "Text"}));
    EXPECT_EQ(Text(view, cmb1), "Pictures (*.HAM)");
    EXPECT_EQ(Items(view, cmb2), (std::vector<std::string>{"/"}));
    EXPECT_EQ(Text(view, edt1), "start.ham");
    EXPECT_EQ(view.caption, "Save As");
}

// nFilterIndex counts label and pattern pairs from 1. With the two pairs of kFilter, 2 picks
// "*.TXT;*.DOC", while 0 and 7 name no pair and fall back to the first.
TEST_F(SaveDialogTest, FilterIndexChoosesTheTypeAndItsPatterns) {
    struct Case {
        DWORD index;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {0, {"a.ham", "b.ham"}},
        {1, {"a.ham", "b.ham"}},
        {2, {"c.txt", "d.doc"}},
        {7, {"a.ham", "b.ham"}},  // past the last pair: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("nFilterIndex " + std::to_string(c.index));
        NewScript();
        ofn.nFilterIndex = c.index;
        ui->ExpectDialogAction(win16::KeyEscape());
        GetSaveFileName(&ofn);
        EXPECT_EQ(Items(FirstView(), lst1), c.files);
        CheckScript();
    }
}

TEST_F(SaveDialogTest, TypeChangeRefiltersAndIsReportedInFilterIndex) {
    // List positions count from 0 but nFilterIndex from 1, so choosing entry 1 is reported as 2
    // below.
    ui->ExpectDialogAction(win16::SelectItem(cmb1, 1));
    TypeAndEnter("notes.txt");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    ASSERT_GE(ui->Views().size(), 2u);
    // View 1 was taken after the type change and before any typing, so the list was refilled by
    // the selection itself.
    EXPECT_EQ(Items(ui->Views()[1], lst1), (std::vector<std::string>{"c.txt", "d.doc"}));
    EXPECT_EQ(ofn.nFilterIndex, DWORD{2});
}

TEST_F(SaveDialogTest, WildcardNameBecomesTheListsPatternAndTheDialogStaysOpen) {
    struct Case {
        std::string typed;
        std::string directory;  // relative to start, "" for start itself
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"*.txt", "", {"c.txt"}},
        {"?.*", "", {"a.ham", "b.ham", "c.txt", "d.doc"}},
        {"*.doc;*.TXT", "", {"c.txt", "d.doc"}},
        {"Sub/*.ham", "Sub", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NewScript();
        ofn.lpstrInitialDir = start.c_str();
        TypeAndEnter(c.typed);
        ui->ExpectDialogAction(win16::KeyEscape());
        EXPECT_FALSE(GetSaveFileName(&ofn));
        // Typing, Enter and Escape make three views; the third, at index 2, is the first one after
        // the pattern took effect.
        ASSERT_EQ(ui->Views().size(), 3u);
        const DialogView& after = ui->Views()[2];
        EXPECT_EQ(Items(after, lst1), c.files);
        EXPECT_EQ(Text(after, stc1), c.directory.empty() ? start : dir / c.directory);
        EXPECT_EQ(Text(after, edt1), std::filesystem::path(c.typed).filename().string());
        CheckScript();
    }
}

// Entering a directory name moves only the dialog. The process's working directory must stay as it
// was, since code elsewhere in the process may resolve relative paths from it.
TEST_F(SaveDialogTest, DirectoryNameChangesIntoItAndTheNextShowingStartsThere) {
    dir.AddFile("Sub/inner.ham");
    const auto processDirectory = std::filesystem::current_path();
    TypeAndEnter("Sub");
    TypeAndEnter("x");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), dir / "Sub/x.ham");
    ASSERT_GE(ui->Views().size(), 3u);
    // Typing "Sub" and pressing Enter are two actions, so view 2 is the first one inside the
    // directory. The name field has gone back to the current filter's pattern.
    const DialogView& inside = ui->Views()[2];
    EXPECT_EQ(Text(inside, stc1), dir / "Sub");
    EXPECT_EQ(Items(inside, lst1), (std::vector<std::string>{"inner.ham"}));
    EXPECT_EQ(Items(inside, lst2), (std::vector<std::string>{"[..]"}));
    EXPECT_EQ(Text(inside, edt1), "*.HAM");
    EXPECT_EQ(std::filesystem::current_path(), processDirectory) << "the process's directory changed";

    NewScript();
    // With no initial directory given, the dialog opens where the last accepted showing ended
    // instead of in the process's directory.
    ofn.lpstrInitialDir = nullptr;
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    EXPECT_EQ(Text(FirstView(), stc1), dir / "Sub");
}

TEST_F(SaveDialogTest, StartDirectoryThatDoesNotExistGivesTheProcessDirectory) {
    // Kept in a named string because ofn holds a bare pointer to it until the call returns.
    std::string missing = dir / "missing";
    ofn.lpstrInitialDir = missing.c_str();
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    EXPECT_EQ(Text(FirstView(), stc1), std::filesystem::current_path().string());
}

// The list shows "b.ham", but the path returned must carry the name as it is on disk, B.HAM; on a
// file system that tells case apart the lower-case path would name another file.
TEST_F(SaveDialogTest, DoubleClicksOpenDirectoriesAndTakeFilesWithTheirRealName) {
    ui->ExpectDialog(OnEntry(&win16::DoubleClick, lst2, "[sub]"));
    ui->ExpectDialog(OnEntry(&win16::DoubleClick, lst2, "[..]"));
    ui->ExpectDialog(OnEntry(&win16::DoubleClick, lst1, "b.ham"));
    ui->ExpectMessageBox("Save As", dir / "B.HAM" + " already exists.\rDo you want to replace it?", kQuestion, IDYES);
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), dir / "B.HAM");
    ASSERT_GE(ui->Views().size(), 3u);
    EXPECT_EQ(Text(ui->Views()[1], stc1), dir / "Sub");
    EXPECT_EQ(Text(ui->Views()[2], stc1), start);
}

TEST_F(SaveDialogTest, OverwriteQuestionDecidesForAnExistingFile) {
    struct Case {
        int answer;
        BOOL result;
    };
    for (Case c : {Case{IDYES, TRUE}, Case{IDNO, FALSE}}) {
        SCOPED_TRACE(c.answer);
        NewScript();
        // The default extension is added before the check for an existing file, so typing "a" asks
        // about a.ham.
        TypeAndEnter("a");
        ui->ExpectMessageBox("Save As", dir / "a.ham" + " already exists.\rDo you want to replace it?", kQuestion,
                             c.answer);
        // No returns the user to the dialog instead of ending it, so that pass needs one more
        // action to close it.
        if (c.answer == IDNO) ui->ExpectDialogAction(win16::KeyEscape());  // still open
        EXPECT_EQ(GetSaveFileName(&ofn), c.result);
        CheckScript();
    }
    NewScript();
    // Without the flag the dialog accepts an existing file at once, so no box is scripted.
    ofn.Flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
    TypeAndEnter("a");
    EXPECT_TRUE(GetSaveFileName(&ofn)) << "no question without OFN_OVERWRITEPROMPT";
}

TEST_F(SaveDialogTest, MissingDirectoryIsReportedOnlyWithPathMustExist) {
    TypeAndEnter("missing/x");
    // The text names the missing directory, not the file typed.
    ui->ExpectMessageBox({"Save As",
                          dir / "missing" + "\rPath does not exist.\rPlease verify the correct path was given.",
                          kNotice, IDOK});
    ui->ExpectDialogAction(win16::KeyEscape());  // still open
    EXPECT_FALSE(GetSaveFileName(&ofn));
    CheckScript();

    NewScript();
    // Without the flag the path is returned even though its directory does not exist; the dialog
    // does not create it.
    ofn.Flags &= ~static_cast<DWORD>(OFN_PATHMUSTEXIST);
    TypeAndEnter("missing/x");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), dir / "missing/x.ham");
}

// Both sizes include the terminating null. "pic.ham" has 7 characters, so a title size of 8 just
// fits and 7 fails; likewise path.size() + 1 is the smallest file buffer that works.
TEST_F(SaveDialogTest, PathOrTitleThatDoesNotFitFailsWithoutWritingPastTheBuffer) {
    const std::string path = dir / "pic.ham";
    struct Case {
        DWORD maxFile;
        DWORD maxTitle;
        BOOL result;
    };
    const Case cases[] = {
        {static_cast<DWORD>(path.size() + 1), 8, TRUE},
        {static_cast<DWORD>(path.size()), 8, FALSE},
        {static_cast<DWORD>(path.size() + 1), 7, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("nMaxFile " + std::to_string(c.maxFile) + ", nMaxFileTitle " + std::to_string(c.maxTitle));
        NewScript();
        // Filling both buffers with a marker makes a write past the stated size visible: every
        // byte from nMaxFile or nMaxFileTitle on must still be 'Z' afterwards.
        std::memset(file, 'Z', sizeof file);
        std::memset(title, 'Z', sizeof title);
        // The dialog reads file as the proposed name, so it has to begin as an empty string and
        // not as a run of markers with no terminator.
        file[0] = '\0';
        ofn.nMaxFile = c.maxFile;
        ofn.nMaxFileTitle = c.maxTitle;
        TypeAndEnter("pic");
        EXPECT_EQ(GetSaveFileName(&ofn), c.result);
        // A title that is too long fails the whole call with the same code as a path that is too
        // long.
        EXPECT_EQ(CommDlgExtendedError(), c.result ? DWORD{0} : DWORD{FNERR_BUFFERTOOSMALL});
        EXPECT_TRUE(std::all_of(file + c.maxFile, file + sizeof file, [](char b) { return b == 'Z'; }));
        EXPECT_TRUE(std::all_of(title + c.maxTitle, title + sizeof title, [](char b) { return b == 'Z'; }));
        if (c.result) {
            EXPECT_EQ(std::string(file), path);
        }
        CheckScript();
    }
}

TEST_F(SaveDialogTest, HelpAndReadOnlyBoxesFollowTheirFlags) {
    struct Case {
        DWORD flags;
        bool helpVisible;
        bool readOnlyVisible;
    };
    const Case cases[] = {
        {0, false, true},
        {OFN_SHOWHELP, true, true},
        {OFN_HIDEREADONLY, false, false},
        {OFN_SHOWHELP | OFN_HIDEREADONLY, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        NewScript();
        // Replaces the flags from SetUp altogether, so each case runs with exactly the flags it
        // lists.
        ofn.Flags = c.flags;
        ui->ExpectDialogAction(win16::KeyEscape());
        GetSaveFileName(&ofn);
        const DialogView& view = FirstView();
        // Both boxes exist in every case and are only hidden, so visible is what has to be
        // compared. The asserts stop the test before a null control is dereferenced.
        ASSERT_NE(view.Control(pshHelp), nullptr);
        ASSERT_NE(view.Control(chx1), nullptr);
        EXPECT_EQ(view.Control(pshHelp)->visible, c.helpVisible);
        EXPECT_EQ(view.Control(chx1)->visible, c.readOnlyVisible);
        CheckScript();
    }
}

TEST_F(SaveDialogTest, ReadOnlyBoxIsReportedInTheFlags) {
    // The box's state comes back through ofn.Flags, which is therefore output as well as input.
    ui->ExpectDialogAction(win16::SetCheck(chx1, true));
    TypeAndEnter("pic");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_TRUE(ofn.Flags & OFN_READONLY);
}

// ---- The hook -------------------------------------------------------------

struct HookLog {
    // Messages in the order the hook received them; the switches below choose what the hook does.
    std::vector<UINT> messages;
    bool blockOk = false;
    bool postOkAtInit = false;
    bool chooseSecondTypeAtInit = false;
};
// Global because the hook is a plain function that the test gives no context of its own.
// SaveDialogHookTest::SetUp resets it so nothing carries over between tests.
HookLog hookLog;

// A nonzero result tells the dialog that the hook has dealt with the message and its own handling
// must be skipped; 0 lets it go on.
UINT TestHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    hookLog.messages.push_back(message);
    if (message == WM_INITDIALOG) {
        EXPECT_NE(lParam, 0) << "WM_INITDIALOG carries the record";
        if (hookLog.postOkAtInit) {
            SetDlgItemText(dialog, edt1, "hooked");
            // Posted, not sent, so that OK is handled after initialisation has finished, with the
            // name set above already in the field.
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        }
        if (hookLog.chooseSecondTypeAtInit) {
            SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, 1, 0);
            // CB_SETCURSEL changes the selection without notifying the parent, so the hook posts
            // the CBN_SELCHANGE itself. In the 16-bit layout wParam is the control's id and lParam
            // holds its window handle in the low word and the notification code in the high word.
            PostMessage(dialog, WM_COMMAND, cmb1, MAKELONG(GetDlgItem(dialog, cmb1), CBN_SELCHANGE));
        }
    }
    if (message == WM_COMMAND && wParam == IDOK && hookLog.blockOk) return 1;
    return 0;
}

class SaveDialogHookTest : public SaveDialogTest {
  protected:
    void SetUp() override {
        SaveDialogTest::SetUp();
        hookLog = HookLog{};
        ofn.Flags |= OFN_ENABLEHOOK;
        // OFN_ENABLEHOOK has the dialog call lpfnHook, which takes a procedure instance and not a
        // plain function pointer. TearDown releases the instance, so a test that frees it has to
        // put another in its place.
        ofn.lpfnHook = MakeProcInstance(reinterpret_cast<NATIVEPROC>(&TestHook), 0);
    }
    void TearDown() override {
        FreeProcInstance(ofn.lpfnHook);
        SaveDialogTest::TearDown();
    }
};

TEST_F(SaveDialogHookTest, PostedOkIsTakenBeforeAnyUserAction) {
    hookLog.postOkAtInit = true;
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), dir / "hooked.ham");
    // A view is recorded only when the dialog needs a user action. None here means the posted OK
    // was handled first and closed the dialog.
    EXPECT_TRUE(ui->Views().empty()) << "the dialog asked for a user action";
    ASSERT_FALSE(hookLog.messages.empty());
    EXPECT_EQ(hookLog.messages.front(), UINT{WM_INITDIALOG});
}

TEST_F(SaveDialogHookTest, PostedTypeChangeRefiltersBeforeTheFirstAction) {
    hookLog.chooseSecondTypeAtInit = true;
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    // Even the first view has the second type's files, so the posted change was handled before the
    // user was asked for anything.
    EXPECT_EQ(Items(FirstView(), lst1), (std::vector<std::string>{"c.txt", "d.doc"}));
}

// The hook sees OK before the dialog acts on it. Its 1 leaves the typed name unaccepted, and only
// the Escape ends the call, hence FALSE.
TEST_F(SaveDialogHookTest, HookThatHandlesOkKeepsTheDialogOpen) {
    hookLog.blockOk = true;
    TypeAndEnter("pic");
    ui->ExpectDialogAction(win16::KeyEscape());
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::count(hookLog.messages.begin(), hookLog.messages.end(), UINT{WM_COMMAND}), 3)
        << "the name's EN_CHANGE, OK and Cancel all go to the hook";
}

TEST_F(SaveDialogHookTest, MissingHookIsAnError) {
    FreeProcInstance(ofn.lpfnHook);
    ofn.lpfnHook = 0;
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_NOHOOK});
    // Gives TearDown a valid instance to free in place of the one released above.
    ofn.lpfnHook = MakeProcInstance(reinterpret_cast<NATIVEPROC>(&TestHook), 0);
}

// ---- Templates ------------------------------------------------------------

TEST_F(SaveDialogTest, TemplateComesFromTheCallersResources) {
    // The caller's template supplies the layout, as the text of chx1 shows, while the dialog still
    // sets the caption and fills the lists by control id.
    ofn.hInstance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCE(21000);
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    const DialogView& view = FirstView();
    EXPECT_EQ(Text(view, chx1), "&Interlace");
    EXPECT_EQ(view.caption, "Save As");
    EXPECT_EQ(Items(view, lst1), (std::vector<std::string>{"a.ham", "b.ham"}));

    NewScript();
    // The resources have no template with this number, so the call fails before any view is shown
    // and no action needs scripting.
    ofn.lpTemplateName = MAKEINTRESOURCE(999);
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_FINDRESFAILURE});
}

}  // namespace

// The lists take an entry's type from the directory; a link is listed as
// what it names, a dangling one as a file.
TEST_F(SaveDialogTest, LinksAreListedAsWhatTheyName) {
    // Each link is listed under its own name, never its target's, and that name is what the filter
    // tests. So "linked" joins the directories, and "f.ham" is listed though "gone" does not
    // exist.
    std::filesystem::create_directory_symlink(dir.path() / "Sub", dir.path() / "linked");
    std::filesystem::create_symlink(dir.path() / "a.ham", dir.path() / "e.ham");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "f.ham");
    std::strcpy(file, "start.ham");
    ui->ExpectDialogAction(win16::KeyEscape());
    GetSaveFileName(&ofn);
    const DialogView& view = FirstView();
    EXPECT_EQ(Items(view, lst1), (std::vector<std::string>{"a.ham", "b.ham", "e.ham", "f.ham"}));
    EXPECT_EQ(Items(view, lst2), (std::vector<std::string>{"[..]", "[linked]", "[sub]"}));
}

namespace {

// Every box names the string it shows: a module's box the string LoadString
// gave it (as it stands, or as the format its text was made from, with what
// filled each field), the dialog's own prompts the platform's prompt ids.
TEST_F(SaveDialogTest, BoxesNameTheStringTheyShow) {
    const HINSTANCE module = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
    // A box of the module's string `id`, loaded as the module loads it.
    auto plainBox = [module](UINT id, UINT style) {
        return [module, id, style] {
            char text[256], caption[128];
            LoadString(module, id, text, sizeof text);
            // The caption is loaded after the text, so the string last loaded is not the one the
            // box is expected to name; the source has to be found from the text shown.
            LoadString(module, 20000, caption, sizeof caption);
            MessageBox(0, text, caption, style);
        };
    };
    auto formattedBox = [module](UINT id, std::vector<std::string> fields) {
        return [module, id, fields] {
            char format[256], caption[256], text[512];
            LoadString(module, id, format, sizeof format);
            LoadString(module, 20000, caption, sizeof caption);
            std::vector<std::uintptr_t> slots;
            // Each slot holds a pointer into a string of fields. The closure owns its copy of
            // fields, so the pointers stay valid through wvsprintf.
            for (const auto& field : fields) slots.push_back(reinterpret_cast<std::uintptr_t>(field.c_str()));
            wvsprintf(text, format, slots.data());
            MessageBox(0, text, caption, MB_YESNO | MB_ICONQUESTION);
        };
    };
    struct Case {
        const char* name;
        std::function<void()> show;  // leaves one box shown
        HINSTANCE instance;
        UINT id;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"the size warning", [&] { plainBox(16005, MB_OKCANCEL)(); }, module, 16005, {}},
        {"the disk error", [&] { plainBox(20012, MB_OK | MB_ICONSTOP)(); }, module, 20012, {}},
        {"the wrong extension",
         [&] {
             formattedBox(20006, {"bmp", "sunset.HAM"})();
         },
         module,
         20006,
         {"bmp", "sunset.HAM"}},
        {"the wrong extension, a name with the format's own words",
         [&] {
             // These fields repeat words of the format itself, so splitting the shown text at
             // those words could not recover them reliably.
             formattedBox(20006, {"None", "will be saved as x.HAM"})();
         },
         module,
         20006,
         {"None", "will be saved as x.HAM"}},
        {"a text no string gives",
         [] { MessageBox(0, "Sunset already exists.", "Amiga HAM Export", MB_YESNO); },
         0,
         0,
         {}},
        {"the replace question",
         [this] {
             TypeAndEnter("a");
             ui->ExpectMessageBox({});  // answered OK: No
             GetSaveFileName(&ofn);
         },
         0,
         win16::kPromptReplaceFile,
         {(dir / "a.ham")}},
        {"the missing directory",
         [this] {
             TypeAndEnter("missing/x");
             ui->ExpectMessageBox({});
             // The notice leaves the dialog open, so an Escape is needed to end the call.
             ui->ExpectDialogAction(win16::KeyEscape());
             GetSaveFileName(&ofn);
         },
         0,
         win16::kPromptPathMissing,
         {(dir / "missing")}},
    };
    for (const Case& c : cases) {
        NewScript();
        // The two dialog cases have instance 0 and a nonzero id and script their own box inside
        // show, after the typing. The others call MessageBox directly and get their answer here; a
        // text from no string has both instance and id 0.
        if (c.instance != 0 || c.id == 0) ui->ExpectMessageBox({});
        c.show();
        // Stops before front() is called if no box was shown, and confirms that the source checked
        // below belongs to this case's only box.
        ASSERT_EQ(ui->Boxes().size(), 1u) << c.name;
        const win16::BoxString& source = ui->Boxes().front().source;
        EXPECT_EQ(source.instance, c.instance)
            << c.name << ": expected instance " << c.instance << ", got " << source.instance;
        EXPECT_EQ(source.id, c.id) << c.name << ": expected string " << c.id << ", got " << source.id;
        EXPECT_EQ(source.arguments, c.fields) << c.name;
    }
    CheckScript();
}

}  // namespace
