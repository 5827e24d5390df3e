// The display model: every rule against values worked out by hand, and
// whole rows, through the model and through the file decoder built on it,
// against values worked out by hand and against netpbm's ilbmtoppm, which
// shows an 8-bit CMAP as it stands and modifies the high bits of a gun,
// keeping the low ones, from black (AGA's HAM8 rules; AGA's HAM6 differs in
// the modified guns).
#include "format/display/ham_display.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "host/imaging/ham_file_builder.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::display {
namespace {

constexpr HamDisplay kOcs6{ChipSet::Ocs, 6};
constexpr HamDisplay kAga6{ChipSet::Aga, 6};
constexpr HamDisplay kAga8{ChipSet::Aga, 8};

const char* Name(const HamDisplay& d) {
    return d.chips == ChipSet::Ocs ? "OCS HAM6" : d.planes == 6 ? "AGA HAM6" : "AGA HAM8";
}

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
        {kOcs6, 0x37, 8, 136},  // 17 * 8: nothing of the held colour stays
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

TEST(HamDisplayRules, ChipSetsAndTheirNames) {
    EXPECT_EQ(DefaultChipSet(6), ChipSet::Ocs);
    EXPECT_EQ(DefaultChipSet(8), ChipSet::Aga);
    EXPECT_FALSE(Shows(ChipSet::Ocs, 8));
    EXPECT_TRUE(Shows(ChipSet::Ocs, 6));
    EXPECT_TRUE(Shows(ChipSet::Aga, 6));
    EXPECT_EQ(ChipSetName(ChipSet::Aga), "AGA");
}

// Rows decoded on both layers: the display model (DecodeRow over the
// colour map's registers) and the decoder, over a file of those rows; each
// must show the pixels expected.
std::vector<std::uint8_t> ModelPixels(const HamDisplay& display, const std::vector<std::uint8_t>& colourMap,
                                      const std::vector<std::vector<std::uint8_t>>& rows) {
    const auto registers = Registers(display, colourMap);
    std::vector<std::uint8_t> pixels;
    for (const auto& codes : rows) {
        std::vector<std::uint8_t> out(3 * codes.size());
        DecodeRow(display, codes, registers, out);
        pixels.insert(pixels.end(), out.begin(), out.end());
    }
    return pixels;
}

imaging::testing::HamFileSpec FileOf(const HamDisplay& display, std::optional<std::vector<std::uint8_t>> colourMap,
                                     const std::vector<std::vector<std::uint8_t>>& rows) {
    imaging::testing::HamFileSpec spec;
    spec.width = static_cast<int>(rows.front().size());
    spec.planes = display.planes;
    spec.colorMap = std::move(colourMap);
    spec.codes = rows;
    return spec;
}

// Every row starts from colour 0; a level and a CMAP byte show as the chip
// set shows them (OCS: 17 times a nibble; AGA: the CMAP as it stands, a
// HAM6 modify putting its level in both nibbles, a HAM8 one keeping the
// gun's low two bits).
TEST(HamRowsOnBothLayers, RowsStartFromColourZero) {
    // Colour 0 is 0x12 0x34 0x56, colour 1 0xF0 0x0F 0x88. Codes: red 5,
    // green 10, base colour 1, blue 0.
    const std::vector<std::uint8_t> oneRowMap = {0x12, 0x34, 0x56, 0xF0, 0x0F, 0x88};
    const std::vector<std::vector<std::uint8_t>> ham6Row = {{0x25, 0x3A, 0x01, 0x10}};
    const std::vector<std::vector<std::uint8_t>> ham8Row = {{0x85, 0xCA, 0x01, 0x40}};
    // Colour 1 is 0x03 0x13 0x23.
    const std::vector<std::uint8_t> threeRowMap = {0x12, 0x34, 0x56, 0x03, 0x13, 0x23};
    const std::vector<std::vector<std::uint8_t>> threeRows = {
        {0x25, 0x37, 0x1F},   // red 5, green 7, blue 15 from the row's start, colour 0
        {0x01, 0x20, 0x2F},   // base colour 1, then red 0 and red 15
        {0x00, 0x38, 0x19}};  // base colour 0, then green 8, blue 9
    const std::vector<std::uint8_t> threeRowsOcs = {85, 51, 85, 85, 119, 85, 85,  119, 255,  //
                                                    0,  17, 34, 0,  17,  34, 255, 17,  34,   //
                                                    17, 51, 85, 17, 136, 85, 17,  136, 153};
    struct Case {
        const char* what;
        HamDisplay display;
        std::optional<ChipSet> asked;  // the decoder's chip set; none: the file's own
        std::vector<std::uint8_t> colourMap;
        std::vector<std::vector<std::uint8_t>> rows;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"OCS HAM6",
         kOcs6,
         ChipSet::Ocs,
         oneRowMap,
         ham6Row,
         {85, 51, 85, /**/ 85, 170, 85, /**/ 255, 0, 136, /**/ 255, 0, 0}},
        {"AGA HAM6",
         kAga6,
         ChipSet::Aga,
         oneRowMap,
         ham6Row,
         {0x55, 0x34, 0x56, /**/ 0x55, 0xAA, 0x56, /**/ 0xF0, 0x0F, 0x88, /**/ 0xF0, 0x0F, 0x00}},
        {"AGA HAM8",
         kAga8,
         ChipSet::Aga,
         oneRowMap,
         ham8Row,
         {0x16, 0x34, 0x56, /**/ 0x16, 0x28, 0x56, /**/ 0xF0, 0x0F, 0x88, /**/ 0xF0, 0x0F, 0x00}},
        {"OCS HAM6, three rows", kOcs6, ChipSet::Ocs, threeRowMap, threeRows, threeRowsOcs},
        {"HAM6 on the file's own chip set (OCS), three rows", kOcs6, std::nullopt, threeRowMap, threeRows,
         threeRowsOcs},
        {"AGA HAM6, three rows", kAga6, ChipSet::Aga, threeRowMap, threeRows, {0x55, 0x34, 0x56, 0x55, 0x77,
                                                                               0x56, 0x55, 0x77, 0xFF,  //
                                                                               3,    19,   35,   0,    19,
                                                                               35,   255,  19,   35,  //
                                                                               0x12, 0x34, 0x56, 0x12, 0x88,
                                                                               0x56, 0x12, 0x88, 0x99}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelPixels(c.display, c.colourMap, c.rows), c.expected) << c.what << ", display model";
        std::string error;
        const auto decoded = imaging::DecodeHamIlbm(
            imaging::testing::BuildHamFile(FileOf(c.display, c.colourMap, c.rows)), error, c.asked);
        ASSERT_TRUE(decoded) << c.what << ", decoder: " << error;
        EXPECT_EQ(decoded->pixels, c.expected) << c.what << ", decoder";
    }
}

class HamRowsAgainstIlbmtoppm : public imaging::testing::ScratchDirTest {};

// Random code streams, long enough to reach every code, in every pairing of
// display and compression, against ilbmtoppm. Rows start with a base
// colour, so ilbmtoppm's start from black does not matter; one row repeats
// a code for ByteRun1's long runs. AGA with an 8-bit CMAP: ilbmtoppm's
// pixels. OCS: base colours and modify codes both set a gun's top nibble,
// so each OCS value is 17 times the top nibble of ilbmtoppm's. The display
// model needs the colour map; the decoder also reads files without one.
TEST_F(HamRowsAgainstIlbmtoppm, RandomCodeStreams) {
    struct Case {
        const char* what;
        HamDisplay display;
        int width, height;
        int compression, masking;
        bool colourMap;
    };
    const Case cases[] = {
        {"OCS HAM6, raw", kOcs6, 141, 7, 0, 0, true},
        {"OCS HAM6, ByteRun1", kOcs6, 141, 7, 1, 0, true},
        {"AGA HAM6, raw", kAga6, 141, 7, 0, 0, true},
        {"AGA HAM6, ByteRun1", kAga6, 141, 7, 1, 0, true},
        {"AGA HAM8, raw", kAga8, 141, 7, 0, 0, true},
        {"AGA HAM8, ByteRun1", kAga8, 141, 7, 1, 0, true},
        {"OCS HAM6, 203 wide, ByteRun1", kOcs6, 203, 9, 1, 0, true},
        {"AGA HAM8, 203 wide, raw", kAga8, 203, 9, 0, 0, true},
        {"AGA HAM8 without colour map", kAga8, 203, 9, 0, 0, false},
        {"AGA HAM8 with a mask plane, ByteRun1", kAga8, 203, 9, 1, 1, true},
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(seed++);
        std::optional<std::vector<std::uint8_t>> colourMap;
        if (c.colourMap) {
            colourMap = std::vector<std::uint8_t>(3 * static_cast<std::size_t>(c.display.BaseColours()));
            for (auto& byte : *colourMap) byte = static_cast<std::uint8_t>(random());
        }
        std::vector<std::vector<std::uint8_t>> rows;
        for (int y = 0; y < c.height; ++y) {
            std::vector<std::uint8_t> codes = {static_cast<std::uint8_t>(random() % c.display.BaseColours())};
            while (codes.size() < static_cast<std::size_t>(c.width))
                codes.push_back(y == 3 ? codes.back() : static_cast<std::uint8_t>(random() % (1u << c.display.planes)));
            rows.push_back(codes);
        }
        imaging::testing::HamFileSpec spec = FileOf(c.display, colourMap, rows);
        spec.compression = c.compression;
        spec.masking = c.masking;
        const auto file = imaging::testing::BuildHamFile(spec);
        Write("in.ilbm", file);
        ASSERT_TRUE(Run("ilbmtoppm in.ilbm > out.ppm 2>/dev/null"));
        const auto reference = imaging::testing::ParsePpm(Read("out.ppm"));
        ASSERT_TRUE(reference);
        // AGA HAM6: a gun set by a modify code since the last base colour
        // is 17 times ilbmtoppm's top nibble (ilbmtoppm keeps the base
        // colour's low nibble there); the other guns are ilbmtoppm's.
        std::vector<std::uint8_t> expected;
        std::size_t at = 0;
        for (const auto& codes : rows) {
            std::array<bool, 3> modified{};
            for (const std::uint8_t code : codes) {
                const auto control = ControlOf(code, c.display.DataBits());
                if (control == HamControl::Base) modified = {};
                if (control == HamControl::Red) modified[0] = true;
                if (control == HamControl::Green) modified[1] = true;
                if (control == HamControl::Blue) modified[2] = true;
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    const std::uint8_t v = reference->pixels[at++];
                    const bool nibble = c.display.chips == ChipSet::Ocs || (c.display.planes == 6 && modified[channel]);
                    expected.push_back(nibble ? static_cast<std::uint8_t>(17 * (v >> 4)) : v);
                }
            }
        }

        if (colourMap) {
            EXPECT_EQ(ModelPixels(c.display, *colourMap, rows), expected) << "display model";
        }
        std::string error;
        const auto decoded = imaging::DecodeHamIlbm(file, error, c.display.chips);
        ASSERT_TRUE(decoded) << "decoder: " << error;
        ASSERT_EQ(decoded->pixels.size(), expected.size()) << "decoder";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::size_t pixel = i / 3;
            ASSERT_EQ(decoded->pixels[i], expected[i])
                << "decoder: pixel (" << pixel % static_cast<std::size_t>(c.width) << ", "
                << pixel / static_cast<std::size_t>(c.width) << ") channel " << i % 3 << ": expected "
                << int{expected[i]} << ", got " << int{decoded->pixels[i]};
        }
    }
}

}  // namespace
}  // namespace ham4q::display
