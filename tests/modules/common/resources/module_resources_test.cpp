// The resources as the module file carries them, and as a host reads them
// through the resource functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modules/common/resources/module_resources.h"
#include "win16/dialog_template.h"
#include "win16/module_file.h"
#include "win16/version_block.h"

namespace {

// Registers the module's resource data once for the suite, reads it back through the Windows
// resource calls and compares it with literal expected values. The static instance handle is the
// shared state: suite set-up fills it before the first test, and both Resource and LoadString look
// things up through it. Registration blocks are compared byte by byte, while the version block and
// the dialog templates first pass through the win16 parsers. The last test does without the
// fixture: it reads the built module file from disk and checks its names and export ordinals.
class ModuleResources : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { instance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources()); }
    // Copies the resource into a vector, so callers keep the bytes after the handle is released. A
    // resource that is not found gives an empty vector, which makes a byte comparison fail instead
    // of reading through a null pointer.
    static std::vector<std::uint8_t> Resource(LPCSTR name, LPCSTR type) {
        HRSRC found = FindResource(instance, name, type);
        if (found == 0) return {};
        HGLOBAL loaded = LoadResource(instance, found);
        auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
        // LockResource gives only a pointer, so the length has to come from SizeofResource. The
        // copy must be done before FreeResource below.
        std::vector<std::uint8_t> data(bytes, bytes + SizeofResource(instance, found));
        FreeResource(loaded);
        return data;
    }
    static inline HINSTANCE instance = 0;
};

TEST_F(ModuleResources, RegistrationBlocksHoldExactlyTheGivenBytes) {
    // Starting from 64 zeros pins down the block's length as well as its tail: the 26 bytes copied
    // in below are followed by 38 that must be zero.
    std::vector<std::uint8_t> pimi(64, 0);
    const std::uint8_t pimiStart[] = {0x03, 0x00, '&', 'E',  'x',  'p', 'o', 'r',  't',  0x00, 0x04, 0x00, 0,
                                      0,    0,    0,   0x10, 0x00, 0,   0,   0x0E, 0x00, ' ',  ' ',  ' ',  ' '};
    std::memcpy(pimi.data(), pimiStart, sizeof pimiStart);
    EXPECT_EQ(Resource(MAKEINTRESOURCE(1), "PIMI"), pimi);

    std::vector<std::uint8_t> command(64, 0);
    command[0] = 3;
    // The text has 12 characters, so 13 bytes take its NUL along. They fill offsets 2 to 14, and
    // byte 1 stays zero.
    std::memcpy(command.data() + 2, "Amiga HAM...", 13);
    EXPECT_EQ(Resource(MAKEINTRESOURCE(1), "_4QEM"), command);
}

TEST_F(ModuleResources, StringsComeWholeOrCutToTheBuffer) {
    // The size given to LoadString counts the NUL: 6 leaves room for five characters, which cuts
    // string 20000 from "Amiga HAM Export" to "Amiga". The returned count leaves the NUL out, so
    // it must equal strlen of the expected text, and 0 for the empty one.
    struct Case {
        UINT id;
        int size;
        const char* expected;
    } cases[] = {
        {20000, 128, "Amiga HAM Export"},
        {20012, 256, "Disk error. Cannot continue."},
        {20001, 256, "Sorry, this filter requires\rVandrelle 2.5 specific features."},
        {20013, 256, "Amiga HAM(*.HAM)"},
        {20007, 5, "None"},
        {20000, 6, "Amiga"},
        {20002, 256, ""},
    };
    for (const auto& c : cases) {
        char buffer[256];
        int n = LoadString(instance, c.id, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << "string " << c.id;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    char warning[256];
    LoadString(instance, 16005, warning, sizeof warning);
    EXPECT_NE(std::string(warning).find("common sizes are:\r320x200  320x400"), std::string::npos);
}

TEST_F(ModuleResources, VersionBlockCarriesTheModulesVersion) {
    auto info = win16::ParseVersionInfo(Resource(MAKEINTRESOURCE(1), RT_VERSION));
    ASSERT_TRUE(info);
    // The high and the low 16 bits are separate parts of the version, here 2 and 0x50 (80). The
    // "2.5" strings further down are stored as text of their own and are not derived from these
    // numbers.
    EXPECT_EQ(info->fixed.fileVersionMS, 0x00020050u);
    EXPECT_EQ(info->fixed.fileVersionLS, 0x00800000u);
    EXPECT_EQ(info->fixed.productVersionMS, 0x00020050u);
    EXPECT_EQ(info->fixed.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(info->fixed.fileFlags, 0x03u);
    EXPECT_EQ(info->fixed.fileOS, win16::VOS_DOS_WINDOWS16);
    EXPECT_EQ(info->fixed.fileType, win16::VFT_DLL);
    EXPECT_EQ(info->stringTableKey, "040904E4");
    // Gives the value of the first entry with this key. An absent key gives "(missing)", so the
    // failure message tells it apart from an entry that is there but empty.
    auto value = [&](const std::string& key) {
        for (const auto& s : info->strings)
            if (s.key == key) return s.value;
        return std::string("(missing)");
    };
    EXPECT_EQ(value("FileDescription"), "Vandrelle Ham Export Plugin");
    EXPECT_EQ(value("ProductName"), "Vandrelle Ham Export Plugin");
    EXPECT_EQ(value("FileVersion"), "2.5");
    EXPECT_EQ(value("ProductVersion"), "2.5");
    EXPECT_EQ(value("InternalName"), "Ham");
    EXPECT_EQ(value("OriginalFilename"), "HAM.4QE");
    // The same pair as in the key "040904E4" above: language 0x0409, then code page 0x04E4.
    // Readers build the string table's key from this pair, so the two have to agree.
    EXPECT_EQ(info->translation, (std::vector<std::uint16_t>{0x0409, 0x04E4}));
}

TEST_F(ModuleResources, DialogTemplatesHaveTheirControls) {
    auto about = win16::ParseDialogTemplate(Resource(MAKEINTRESOURCE(16000), RT_DIALOG));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->style, static_cast<DWORD>(WS_POPUP | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(std::tie(about->x, about->y, about->cx, about->cy), std::make_tuple<std::int16_t>(78, 28, 184, 84));
    // An assertion that stops the test, because the lines below index the items up to 5.
    ASSERT_EQ(about->items.size(), 6u);
    EXPECT_EQ(about->items[0].text, "Amiga HAM Export V 2.5");
    EXPECT_EQ(about->items[3].text, "which writes images in Amiga HAM format.");
    const auto& button = about->items[5];
    EXPECT_EQ(button.id, IDOK);
    EXPECT_EQ(button.style & WS_VISIBLE, 0u) << "the default button is hidden";
    // The low four bits of a button's style hold its kind, so the other style bits are masked off
    // before comparing.
    EXPECT_EQ(button.style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));

    auto save = win16::ParseDialogTemplate(Resource(MAKEINTRESOURCE(21000), RT_DIALOG));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->caption, "Load");
    std::vector<int> ids;
    for (const auto& item : save->items) ids.push_back(item.id);
    // The list is compared in template order, which is also the order in which Tab walks the
    // controls. The common dialog finds its controls by these ids: 1152 is edt1, 1136 is cmb1 and
    // 1040, the last, is chx1.
    EXPECT_EQ(ids, (std::vector<int>{1090, 1152, 1120, -1, 1088, 1121, 1089, 1136, 1091, 1137, 1, 2, 1038, 1040}));
    EXPECT_EQ(save->items.back().text, "&Interlace");
    EXPECT_EQ(save->items.back().style & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
}

TEST(ModuleFile, TheBuiltModuleListsItsNamesAndOrdinals) {
    std::string error;
    auto info = win16::ReadModuleInfo(HAM4Q_BUILD_DIR "/HAM.4QE", &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->name, "HAM4Q");
    EXPECT_EQ(info->description, "Amiga HAM Kelvo export plugin");
    EXPECT_EQ(info->heapSize, 4096);
    // Hosts that import by ordinal depend on every one of these.
    const char* byOrdinal[] = {
        "ENTRYPOINT1", "ABOUTDLGPROC", "WEP",       "IOHOOKPROC", "FRACSQRT",   "FIX2X",    "FRAC2FIX", "FIXATAN2",
        "SHORTMUL",    "FIXMUL",       "LONGHYPOT", "FRACMUL",    "SHORTHYPOT", "LONGSQRT", "FIXRATIO", "FIXSQRT",
        "LONG2FIX",    "FIX2FRAC",     "FRACSIN",   "FRACCOS",    "X2FRAC",     "FIX2LONG", "FIXROUND", "FIXDIV",
        "FRACDIV",     "NUM2COMP",     "LONGMUL",   "FRAC2X",     "X2LONG",     "LONG2X",   "X2FIX",
    };
    // Ordinals start at 1 and the array at 0, so ordinal 1 is ENTRYPOINT1 and ordinal 31 is X2FIX.
    // A name inserted in the middle would shift all those after it.
    for (std::uint16_t ordinal = 1; ordinal <= 31; ++ordinal) {
        const auto* entry = info->FindExport(ordinal);
        ASSERT_TRUE(entry) << "ordinal " << ordinal;
        EXPECT_EQ(entry->name, byOrdinal[ordinal - 1]) << "ordinal " << ordinal;
    }
    // The list ends at 31, so an export added at ordinal 32 has to be entered here too.
    EXPECT_FALSE(info->FindExport(32));
}

}  // namespace
