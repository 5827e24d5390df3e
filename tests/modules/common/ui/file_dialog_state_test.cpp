// The save dialog's routines on its record: the filter, the extension test
// and the extension replacement, and the type box's default extension.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/common/resources/module_resources.h"
#include "modules/common/ui/file_dialog_state.h"
#include "win16/far.h"
#include "win16/module_file.h"

namespace {

using ham4q::fileDialog;

// Runs the save dialog's routines directly on the global fileDialog record, without opening the
// dialog. A test puts a path, a filter or a default extension into the record, calls one routine
// and reads the outcome from the record, the return value or the caller's buffer. Set-up clears
// the record before each test, since the routines share it. The last test also needs real windows:
// a parent with a type box whose selected text the routine reads.
class FileDialogRoutinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fileDialog = ham4q::FileDialogState{};
        // Has to come after the reset above, which would wipe the handle out again.
        fileDialog.ofn.hInstance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
    }
    // Path and title are separate fields and nothing here derives one from the other, so the
    // caller has to pass a title that matches the end of the path. snprintf cuts an overlong text
    // and still terminates it.
    void SetPath(const std::string& path, const std::string& title) {
        std::snprintf(fileDialog.pathBuffer, sizeof fileDialog.pathBuffer, "%s", path.c_str());
        std::snprintf(fileDialog.fileTitle, sizeof fileDialog.fileTitle, "%s", title.c_str());
    }
};

TEST_F(FileDialogRoutinesTest, FilterHoldsTheTypeAndItsPattern) {
    ham4q::BuildFilter();
    const char expected[] = "Amiga HAM(*.HAM)\0*.HAM\0\0";  // and the literal's own NUL
    EXPECT_EQ(fileDialog.ofn.lpstrFilter, fileDialog.filterBuffer);
    // Both strings are built with an explicit length, because the filter has NULs inside and a
    // plain C string comparison would stop after the type's name. The length is 25: 16 + 1 for the
    // name, 5 + 1 for the pattern, and two closing NULs.
    EXPECT_EQ(std::string(fileDialog.filterBuffer, sizeof expected), std::string(expected, sizeof expected));
}

TEST_F(FileDialogRoutinesTest, ExtensionIsFoundAmongThePatterns) {
    // Two pairs of description and patterns. The expected results count pairs, not strings: .bmp
    // and .ham both belong to pair 0, .txt to pair 1. The literal's own NUL after the last \0 ends
    // the list.
    static const char filter[] = "Pictures\0*.BMP;*.HAM\0Text\0*.TXT\0";
    struct Case {
        const char* path;
        int expected;
    };
    // Letter case does not matter, and only what follows the last dot of the file name counts:
    // "pic.ham.png" is a png and matches nothing.
    const Case cases[] = {
        {"/d/pic.ham", 0},      {"/d/pic.HaM", 0}, {"/d/pic.bmp", 0},     {"/d/pic.txt", 1},
        {"/d/pic.png", -1},     {"/d/pic", -1},    {"/d/my.ham/pic", -1},  // a dot of a directory is no extension
        {"/d/pic.ham.png", -1},
    };
    fileDialog.ofn.lpstrFilter = filter;
    for (const Case& c : cases) {
        SetPath(c.path, "");
        int got = ham4q::MatchFilterExtension();
        EXPECT_EQ(got, c.expected) << c.path << ": expected " << c.expected << ", got " << got;
    }
    fileDialog.ofn.lpstrFilter = nullptr;
    SetPath("/d/pic.ham", "");
    EXPECT_EQ(ham4q::MatchFilterExtension(), -1) << "no filter";
}

TEST_F(FileDialogRoutinesTest, ReplaceExtensionGivesBothNamesTheDefaultExtension) {
    const std::string longStem(ham4q::kTypePatternChars - 1, 'n');  // 255 characters
    struct Case {
        std::string path, title;
        std::string expectedPath, expectedTitle, entered;
    };
    // The extension is replaced whole, whatever its length, and the old one is handed back without
    // its dot, or as "None" if there was none. In the last case 255 characters plus ".HAM" would
    // make 259, so the stem is cut to 251 and the name stays at 255.
    const Case cases[] = {
        {"/d/pic.bmp", "pic.bmp", "/d/pic.HAM", "pic.HAM", "bmp"},
        {"/d/pic", "pic", "/d/pic.HAM", "pic.HAM", "None"},
        {"/d/my.pics/pic", "pic", "/d/my.pics/pic.HAM", "pic.HAM", "None"},
        {"/d/pic.jpeg2000", "pic.jpeg2000", "/d/pic.HAM", "pic.HAM", "jpeg2000"},
        // A name that would outgrow the file system's limit loses the end
        // of its stem, in the path and the title alike.
        {"/d/" + longStem, longStem, "/d/" + longStem.substr(0, 251) + ".HAM", longStem.substr(0, 251) + ".HAM",
         "None"},
    };
    fileDialog.ofn.lpstrDefExt = "HAM";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetPath(c.path, c.title);
        char entered[NAME_MAX + 1];
        ham4q::ReplaceExtension(entered, sizeof entered);
        EXPECT_EQ(std::string(fileDialog.pathBuffer), c.expectedPath);
        EXPECT_EQ(std::string(fileDialog.fileTitle), c.expectedTitle);
        EXPECT_EQ(std::string(entered), c.entered);
    }
}

TEST_F(FileDialogRoutinesTest, OldExtensionIsCutToItsBuffer) {
    fileDialog.ofn.lpstrDefExt = "HAM";
    SetPath("/d/pic.jpeg2000", "pic.jpeg2000");
    // The dashes make stray writes visible. With a size of 5 the routine may write "jpeg" and its
    // NUL, and the last three bytes must still be dashes.
    char entered[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    ham4q::ReplaceExtension(entered, 5);
    EXPECT_EQ(std::string(entered), "jpeg");
    EXPECT_EQ(std::string(entered + 5, 3), "---") << "written past the given size";
}

TEST_F(FileDialogRoutinesTest, DefaultExtensionAndPatternComeFromTheTypeText) {
    struct Case {
        std::string type;
        std::string extension, pattern;
    };
    // The pattern comes from the last pair of parentheses and is put in lower case, while the
    // extension is taken from its first entry with the case kept: "*.BMP;*.DIB" gives BMP. "*.*"
    // names no particular extension and gives an empty one.
    const Case cases[] = {
        {"Amiga HAM(*.HAM)", "HAM", "*.ham"},
        {"Pictures (*.BMP;*.DIB)", "BMP", "*.bmp;*.dib"},
        {"All (*.*)", "", "*.*"},
        {"Two (a) (*.TGA)", "TGA", "*.tga"},
        {"No pattern", "", ""},
    };
    HWND parent = CreateWindow("TESTPARENT", "", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(parent, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // For a child window the menu argument carries the control id. The box needs cmb1, as the
        // routine is given only the parent.
        HWND box = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 50, parent,
                                static_cast<HMENU>(cmb1), 0, nullptr);
        ASSERT_NE(box, 0);
        std::vector<char> text(c.type.begin(), c.type.end());
        text.push_back('\0');
        // LPARAM carries a far address here, not a C++ pointer, so the text is mapped first. The
        // mapping lives to the end of the round, past the messages that use it.
        win16::FarMapping far(std::as_writable_bytes(std::span(text)));
        SendMessage(box, CB_ADDSTRING, 0, static_cast<LPARAM>(far.address()));
        SendMessage(box, CB_SETCURSEL, 0, 0);

        ham4q::UpdateDefaultExtension(parent);
        // Text without an extension must give an empty string, not a null pointer, from which the
        // next line could not build a std::string.
        ASSERT_NE(fileDialog.ofn.lpstrDefExt, nullptr);
        EXPECT_EQ(std::string(fileDialog.ofn.lpstrDefExt), c.extension);
        EXPECT_EQ(std::string(fileDialog.typeArea + ham4q::kTypePatternAt), c.pattern);
        // The filter index counts from 1, so the box's selection 0 becomes 1.
        EXPECT_EQ(fileDialog.ofn.nFilterIndex, DWORD{1});
        // The next round creates another box with the same id under the same parent, so this one
        // has to go first.
        DestroyWindow(box);
    }
    DestroyWindow(parent);
}

}  // namespace
