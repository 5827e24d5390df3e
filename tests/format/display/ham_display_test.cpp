// The display model: every rule against values worked out by hand, and
// whole rows against netpbm's ilbmtoppm, which shows an 8-bit CMAP as it
// stands and modifies the high bits of a gun, keeping the low ones, from
// black (AGA's HAM8 rules; AGA's HAM6 differs in the modified guns).
#include "format/display/ham_display.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "host/imaging/ham_file_builder.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::display {
namespace {

constexpr HamDisplay kOcs6{ChipSet::Ocs, 6};
constexpr HamDisplay kAga6{ChipSet::Aga, 6};
constexpr HamDisplay kAga8{ChipSet::Aga, 8};

const char* Name(const HamDisplay& d) { return d.chips == ChipSet::Ocs ? "OCS HAM6" : d.planes == 6 ? "AGA HAM6" : "AGA HAM8"; }

TEST(HamDisplayRules, ColourRegisterFromCmapByte) {
    struct Case {
        HamDisplay display;
        std::uint8_t cmapByte;
        int expected;
    };
    const Case cases[] = {
        {kOcs6, 0xFF, 255}, {kOcs6, 0xF0, 255}, {kOcs6, 0x80, 136}, {kOcs6, 0x8F, 136},
        {kOcs6, 0x0F, 0},   {kOcs6, 0x11, 17},  {kAga6, 0xFF, 255}, {kAga6, 0xF0, 240},
        {kAga6, 0x80, 128}, {kAga6, 0x0F, 15},  {kAga8, 0xF0, 240}, {kAga8, 0x03, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegisterValue(c.display, c.cmapByte), c.expected)
            << Name(c.display) << ", CMAP byte " << int{c.cmapByte};
}

TEST(HamDisplayRules, ModifyCodeOnOneGun) {
    struct Case {
        HamDisplay display;
        std::uint8_t held;
        int level;
        int expected;
    };
    const Case cases[] = {
        {kOcs6, 0x37, 8, 136},   // 17 * 8: nothing of the held colour stays
        {kOcs6, 0xFF, 0, 0},     {kOcs6, 0x00, 15, 255},
        {kAga6, 0x37, 8, 0x88},  // the nibble in both halves, as on OCS
        {kAga6, 0xFF, 0, 0x00},  {kAga6, 0x00, 15, 0xFF},
        {kAga8, 0x01, 63, 0xFD},  // the top six bits replaced, the low two kept
        {kAga8, 0x02, 21, 0x56}, {kAga8, 0xFF, 0, 0x03},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Modified(c.display, c.held, c.level), c.expected)
            << Name(c.display) << ", held " << int{c.held} << ", level " << c.level;
}

TEST(HamDisplayRules, RowsStartFromColourZero) {
    // Colour 0 is 0x12 0x34 0x56, colour 1 0xF0 0x0F 0x88. Codes: red 5,
    // green 10, base colour 1, blue 0.
    const std::vector<std::uint8_t> colourMap = {0x12, 0x34, 0x56, 0xF0, 0x0F, 0x88};
    struct Case {
        HamDisplay display;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {kOcs6, {0x25, 0x3A, 0x01, 0x10},
         {85, 51, 85, /**/ 85, 170, 85, /**/ 255, 0, 136, /**/ 255, 0, 0}},
        {kAga6, {0x25, 0x3A, 0x01, 0x10},
         {0x55, 0x34, 0x56, /**/ 0x55, 0xAA, 0x56, /**/ 0xF0, 0x0F, 0x88, /**/ 0xF0, 0x0F, 0x00}},
        {kAga8, {0x85, 0xCA, 0x01, 0x40},
         {0x16, 0x34, 0x56, /**/ 0x16, 0x28, 0x56, /**/ 0xF0, 0x0F, 0x88, /**/ 0xF0, 0x0F, 0x00}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(3 * c.codes.size());
        DecodeRow(c.display, c.codes, Registers(c.display, colourMap), out);
        EXPECT_EQ(out, c.expected) << Name(c.display);
    }
}

TEST(HamDisplayRules, ChipSetsAndTheirNames) {
    EXPECT_EQ(DefaultChipSet(6), ChipSet::Ocs);
    EXPECT_EQ(DefaultChipSet(8), ChipSet::Aga);
    EXPECT_FALSE(Shows(ChipSet::Ocs, 8));
    EXPECT_TRUE(Shows(ChipSet::Ocs, 6));
    EXPECT_TRUE(Shows(ChipSet::Aga, 6));
    EXPECT_EQ(ChipSetNamed("ocs"), ChipSet::Ocs);
    EXPECT_EQ(ChipSetNamed("aga"), ChipSet::Aga);
    EXPECT_EQ(ChipSetNamed("ecs"), std::nullopt);
    EXPECT_EQ(ChipSetName(ChipSet::Aga), "AGA");
}

class HamDisplayAgainstIlbmtoppm : public host::testing::ScratchDirTest {};

// Rows that start with a base-colour code, so ilbmtoppm's start from black
// does not matter. AGA HAM8 with an 8-bit CMAP: the same pixels. OCS: base
// colours and modify codes both set a gun's top nibble, so each OCS value
// is 17 times the top nibble of ilbmtoppm's. AGA HAM6: a gun set by a
// modify code since the last base colour is 17 times ilbmtoppm's top
// nibble (ilbmtoppm keeps the base colour's low nibble there), the others
// are ilbmtoppm's.
TEST_F(HamDisplayAgainstIlbmtoppm, RandomCodeStreams) {
    const HamDisplay displays[] = {kOcs6, kAga6, kAga8};
    unsigned seed = 11;
    for (const auto& display : displays)
        for (const int compression : {0, 1}) {
            std::mt19937 random(seed++);
            host::testing::HamFileSpec spec;
            spec.width = 141;
            spec.planes = display.planes;
            spec.compression = compression;
            spec.colorMap = std::vector<std::uint8_t>(3 * static_cast<std::size_t>(display.BaseColours()));
            for (auto& byte : *spec.colorMap) byte = static_cast<std::uint8_t>(random());
            for (int y = 0; y < 7; ++y) {
                std::vector<std::uint8_t> codes = {static_cast<std::uint8_t>(random() % display.BaseColours())};
                while (codes.size() < static_cast<std::size_t>(spec.width))
                    codes.push_back(y == 3 ? codes.back() : static_cast<std::uint8_t>(random() % (1u << display.planes)));
                spec.codes.push_back(codes);
            }
            Write("in.ilbm", host::testing::BuildHamFile(spec));
            ASSERT_TRUE(Run("ilbmtoppm in.ilbm > out.ppm 2>/dev/null"));
            const auto reference = host::testing::ParsePpm(Read("out.ppm"));
            ASSERT_TRUE(reference);
            const auto registers = Registers(display, *spec.colorMap);
            std::vector<std::uint8_t> model, expected;
            for (const auto& codes : spec.codes) {
                std::vector<std::uint8_t> out(3 * codes.size());
                DecodeRow(display, codes, registers, out);
                model.insert(model.end(), out.begin(), out.end());
            }
            std::size_t at = 0;
            for (const auto& codes : spec.codes) {
                std::array<bool, 3> modified{};
                for (const std::uint8_t code : codes) {
                    const auto control = ControlOf(code, display.DataBits());
                    if (control == HamControl::Base) modified = {};
                    if (control == HamControl::Red) modified[0] = true;
                    if (control == HamControl::Green) modified[1] = true;
                    if (control == HamControl::Blue) modified[2] = true;
                    for (std::size_t c = 0; c < 3; ++c) {
                        const std::uint8_t v = reference->pixels[at++];
                        const bool nibble = display.chips == ChipSet::Ocs || (display.planes == 6 && modified[c]);
                        expected.push_back(nibble ? static_cast<std::uint8_t>(17 * (v >> 4)) : v);
                    }
                }
            }
            EXPECT_EQ(model, expected) << Name(display) << (compression ? ", ByteRun1" : ", raw");
        }
}

}  // namespace
}  // namespace ham4q::display
