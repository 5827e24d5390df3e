#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "win16/string_bundle.h"
#include "win16/windows.h"

namespace {

TEST(Wvsprintf, FillsStringsAndNumbersFromTheSlots) {
    struct Case {
        const char* format;
        std::uintptr_t slots[2];
        const char* expected;
    } cases[] = {
        {"File extension: %s was entered",
         {reinterpret_cast<std::uintptr_t>("bmp"), 0},
         "File extension: bmp was entered"},
        {"%s and %s", {reinterpret_cast<std::uintptr_t>("a"), reinterpret_cast<std::uintptr_t>("b")}, "a and b"},
        {"%d%% of %u", {static_cast<std::uintptr_t>(-5), 7}, "-5% of 7"},
        {"[%5s]", {reinterpret_cast<std::uintptr_t>("ab"), 0}, "[   ab]"},
        {"%04x", {0x2a, 0}, "002a"},
    };
    for (const auto& c : cases) {
        char out[128];
        int n = wvsprintf(out, c.format, c.slots);
        EXPECT_STREQ(out, c.expected) << c.format;
        EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(AnsiCase, ConvertsInPlace) {
    char text[] = "Sunset.HaM";
    EXPECT_STREQ(AnsiUpper(text), "SUNSET.HAM");
    EXPECT_STREQ(AnsiLower(text), "sunset.ham");
}

TEST(StringBundles, GroupSixteenIdsPerResource) {
    auto bundles = win16::BuildStringBundles({{20000, "Amiga HAM Export"}, {20012, "Disk error."}, {16005, "Warning"}});
    ASSERT_EQ(bundles.size(), 2u);
    ASSERT_TRUE(bundles.count(20000 / 16 + 1));
    const auto& bundle = bundles[20000 / 16 + 1];
    EXPECT_EQ(win16::StringFromBundle(bundle, 20000 % 16), "Amiga HAM Export");
    EXPECT_EQ(win16::StringFromBundle(bundle, 20012 % 16), "Disk error.");
    EXPECT_EQ(win16::StringFromBundle(bundle, 1), "");
    std::vector<std::uint8_t> damaged(bundle.begin(), bundle.begin() + 3);
    EXPECT_FALSE(win16::StringFromBundle(damaged, 15));
}

}  // namespace
