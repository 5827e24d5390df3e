#include <gtest/gtest.h>

#include "win16/dialog_template.h"
#include "win16/module_file.h"
#include "win16/version_block.h"

namespace {

TEST(DialogTemplate, RoundTripsEveryField) {
    win16::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 10, dialog.y = 24, dialog.cx = 264, dialog.cy = 134;
    dialog.caption = "Load";
    dialog.pointSize = 8;
    dialog.faceName = "Helv";
    dialog.items = {{6, 16, 92, 12, 1152, WS_CHILD | WS_BORDER, "EDIT", ""},
                    {0, 10, 184, 10, -1, WS_CHILD | SS_CENTER, "STATIC", "Line"},
                    {1, 2, 3, 4, 7, 0, "CustomClass", "x"}};
    auto bytes = win16::SerializeDialogTemplate(dialog);
    auto parsed = win16::ParseDialogTemplate(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->style, dialog.style);
    EXPECT_EQ(parsed->caption, "Load");
    EXPECT_EQ(parsed->faceName, "Helv");
    EXPECT_EQ(parsed->pointSize, 8);
    ASSERT_EQ(parsed->items.size(), 3u);
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const auto& want = dialog.items[i];
        const auto& got = parsed->items[i];
        EXPECT_EQ(got.id, want.id) << "item " << i;
        EXPECT_EQ(got.className, want.className) << "item " << i;
        EXPECT_EQ(got.text, want.text) << "item " << i;
        EXPECT_EQ(got.style, want.style) << "item " << i;
        EXPECT_EQ(std::tie(got.x, got.y, got.cx, got.cy), std::tie(want.x, want.y, want.cx, want.cy));
    }
    // The first bytes are the style, little-endian, then the item count.
    EXPECT_EQ(bytes[0], 0xC0);
    EXPECT_EQ(bytes[3], 0x80);
    EXPECT_EQ(bytes[4], 3);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_FALSE(win16::ParseDialogTemplate(std::span(bytes).first(cut))) << "cut at " << cut;
}

TEST(VersionBlock, RoundTripsAndKeepsBlocksAligned) {
    win16::VersionInfo info;
    info.fixed.fileVersionMS = 0x00020050;
    info.fixed.fileType = win16::VFT_DLL;
    info.stringTableKey = "040904E4";
    info.strings = {{"FileVersion", "2.5"}, {"InternalName", "Ham"}};
    info.translation = {0x0409, 0x04E4};
    auto bytes = win16::SerializeVersionInfo(info);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), static_cast<int>(bytes.size()));
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 52);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "VS_VERSION_INFO");
    // Key "VS_VERSION_INFO" and NUL end at 20, so the fixed part starts at 20.
    EXPECT_EQ(bytes[20] | (bytes[21] << 8) | (bytes[22] << 16) | (bytes[23] << 24),
              static_cast<int>(win16::VS_FFI_SIGNATURE));
    auto parsed = win16::ParseVersionInfo(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fixed.fileVersionMS, 0x00020050u);
    EXPECT_EQ(parsed->stringTableKey, "040904E4");
    ASSERT_EQ(parsed->strings.size(), 2u);
    EXPECT_EQ(parsed->strings[1].key, "InternalName");
    EXPECT_EQ(parsed->strings[1].value, "Ham");
    EXPECT_EQ(parsed->translation, (std::vector<std::uint16_t>{0x0409, 0x04E4}));
    EXPECT_FALSE(win16::ParseVersionInfo(std::span(bytes).first(30)));
}

TEST(ModuleInfo, RoundTripsAndRefusesDamage) {
    win16::ModuleInfo info;
    info.heapSize = 4096;
    info.name = "HAM4Q";
    info.description = "desc";
    info.exports = {{1, win16::ModuleExport::Kind::Procedure, "ENTRYPOINT1"},
                    {0, win16::ModuleExport::Kind::Data, "cpuPath"}};
    info.resources = {{win16::ResourceId::Name("PIMI"), win16::ResourceId::Number(1), {1, 2, 3}}};
    auto bytes = win16::SerializeModuleInfo(info);
    auto parsed = win16::ParseModuleInfo(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "HAM4Q");
    EXPECT_EQ(parsed->heapSize, 4096);
    ASSERT_TRUE(parsed->FindExport(1));
    EXPECT_EQ(parsed->FindExport(1)->name, "ENTRYPOINT1");
    EXPECT_FALSE(parsed->FindExport(2));
    const auto* pimi = parsed->FindResource(win16::ResourceId::Number(1), win16::ResourceId::Name("pimi"));
    ASSERT_TRUE(pimi) << "resource type names match without regard to case";
    EXPECT_EQ(pimi->data, (std::vector<std::uint8_t>{1, 2, 3}));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::string error;
        EXPECT_FALSE(win16::ParseModuleInfo(std::span(bytes).first(cut), &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ResourceId, ReadsTheThreeApiForms) {
    EXPECT_TRUE(win16::ResourceId::FromApi(MAKEINTRESOURCE(21000)).Matches(win16::ResourceId::Number(21000)));
    EXPECT_TRUE(win16::ResourceId::FromApi("#16000").Matches(win16::ResourceId::Number(16000)));
    EXPECT_TRUE(win16::ResourceId::FromApi("_4QEM").Matches(win16::ResourceId::Name("_4QEM")));
    EXPECT_FALSE(win16::ResourceId::FromApi("1").Matches(win16::ResourceId::Number(1)));
}

TEST(ModuleFile, NonModulesGetAReason) {
    std::string error;
    EXPECT_FALSE(win16::ReadModuleInfo("/no/such/module", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(win16::ReadModuleInfo("/etc/hostname", &error));
    EXPECT_NE(error.find("not a module file"), std::string::npos) << error;
}

}  // namespace
