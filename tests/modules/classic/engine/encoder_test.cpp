// The HAM encoder: the choice between modify codes and base colours, and
// the error it spreads into the error rows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/classic/engine/engine_fixture.h"
#include "modules/classic/engine/nearest_table.h"

namespace ham4q_test {
namespace {

// Error rows owned by the test, with a guard entry on each side that the
// encoder must never touch.
class EncoderTest : public EngineTest {
  protected:
    static constexpr std::int16_t kGuard = 0x5A5A;

    void UseWidth(int width) {
        engine.errorWidth = width;
        for (auto* rows : {&red_, &green_, &blue_}) rows->assign(2 * width + 2, 0);
        for (auto* rows : {&red_, &green_, &blue_}) rows->front() = rows->back() = kGuard;
        engine.errRed = red_.data() + 1;
        engine.errGreen = green_.data() + 1;
        engine.errBlue = blue_.data() + 1;
    }

    // The entries that are not 0, by index.
    static std::map<int, int> NonZero(const std::vector<std::int16_t>& rows) {
        std::map<int, int> entries;
        for (std::size_t i = 1; i + 1 < rows.size(); ++i)
            if (rows[i] != 0) entries[static_cast<int>(i) - 1] = rows[i];
        return entries;
    }

    void ExpectGuardsKept() {
        for (const auto* rows : {&red_, &green_, &blue_}) {
            EXPECT_EQ(rows->front(), kGuard);
            EXPECT_EQ(rows->back(), kGuard);
        }
    }

    std::vector<std::int16_t> red_, green_, blue_;
};

TEST_F(EncoderTest, ModifyBlueAndItsError) {
    UseWidth(8);
    SetHeld({96, 32, 64});
    SetPixel({100, 30, 200}, 3);
    code = ham4q::EncodePixel(engine, current, currentColumn);

    EXPECT_EQ(code, 0x1C);
    EXPECT_EQ(engine.prevCode, 0x1C);
    EXPECT_EQ(Held(), (Rgb{96, 32, 192}));
    // Errors (4, -2, 8), spread as 7 right, 1 below right, 5 below, 3 below left.
    EXPECT_EQ(NonZero(red_), (std::map<int, int>{{4, 28}, {12, 4}, {11, 20}, {10, 12}}));
    EXPECT_EQ(NonZero(green_), (std::map<int, int>{{4, -14}, {12, -2}, {11, -10}, {10, -6}}));
    EXPECT_EQ(NonZero(blue_), (std::map<int, int>{{4, 56}, {12, 8}, {11, 40}, {10, 24}}));
    ExpectGuardsKept();
}

// Which component a modify code changes: the strictly largest difference,
// and the previous code when there is none.
TEST_F(EncoderTest, ChooseModifyCode) {
    struct Case {
        const char* name;
        Rgb pixel;
        int column;
        std::uint16_t code;
        Rgb heldAfter;
    };
    const Rgb held{64, 64, 64};
    const Case cases[] = {
        {"red largest", {200, 100, 50}, 1, 0x2C, {192, 64, 64}},
        {"green largest", {50, 200, 100}, 1, 0x3C, {64, 192, 64}},
        {"blue largest", {50, 100, 200}, 1, 0x1C, {64, 64, 192}},
        {"red and green equal, above blue", {100, 100, 64}, 1, 0x15, held},
        {"green and blue equal, above red", {64, 100, 100}, 1, 0x15, held},
        {"red and blue equal, above green", {100, 64, 100}, 1, 0x15, held},
        {"all equal", {64, 64, 64}, 1, 0x15, held},
        {"column 0", {200, 100, 50}, 0, 0x00, held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeld(held);
        engine.prevCode = 0x15;
        SetPixel(c.pixel, c.column);
        const std::uint16_t code = ham4q::ChooseModifyCode(engine, current, currentColumn);
        EXPECT_EQ(code, c.code) << "expected code " << c.code << ", got " << code;
        EXPECT_EQ(Held(), c.heldAfter);
    }
}

// The base colour replaces a modify code only when the modify code misses
// by more than 16 and the base colour is strictly nearer.
TEST_F(EncoderTest, ModifyCodeOrBaseColour) {
    struct Case {
        const char* name;
        Rgb pixel;
        int column;
        std::uint8_t code;
        Rgb heldAfter;
    };
    const Case cases[] = {
        {"cost 16 stands against an exact base colour", {96, 64, 80}, 1, 0x26, {96, 64, 64}},
        {"cost 17 gives way to a base colour at 0", {96, 64, 81}, 1, 7, {96, 64, 80}},
        {"cost 28, base colour no nearer: the modify code stands", {200, 64, 84}, 1, 0x2C, {192, 64, 64}},
        {"column 0 always takes a base colour", {96, 64, 80}, 0, 7, {96, 64, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        UseWidth(4);
        engine.paletteRed[7] = 96;
        engine.paletteGreen[7] = 64;
        engine.paletteBlue[7] = 80;
        ham4q::BuildNearestTable(engine);
        SetHeld({64, 64, 64});
        engine.prevCode = 0x15;
        SetPixel(c.pixel, c.column);
        code = ham4q::EncodePixel(engine, current, currentColumn);
        EXPECT_EQ(code, c.code) << "expected code " << int(c.code) << ", got " << int(code);
        EXPECT_EQ(engine.prevCode, c.code);
        EXPECT_EQ(Held(), c.heldAfter);
    }
}

// Shares that would fall outside the row are dropped, and nothing else
// takes them.
TEST_F(EncoderTest, SharesAtTheRowEnds) {
    struct Case {
        const char* name;
        int width, column;
        std::map<int, int> entries;  // for an error of 4
    };
    const Case cases[] = {
        {"first column: no below left", 4, 0, {{1, 28}, {4, 20}, {5, 4}}},
        {"middle column: all four", 4, 1, {{2, 28}, {5, 20}, {6, 4}, {4, 12}}},
        {"last column: no right, no below right", 4, 3, {{7, 20}, {6, 12}}},
        {"width 1: only below", 1, 0, {{1, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = ham4q::ColourEngine{};
        UseWidth(c.width);
        ham4q::BuildNearestTable(engine);  // the grey ramp: (96, 96, 96) is slot 6
        // At column 0 the grey is taken as a base colour; elsewhere the held
        // grey stays, since all three differences are equal.
        SetHeld({96, 96, 96});
        engine.prevCode = 6;
        SetPixel({100, 100, 100}, c.column);
        code = ham4q::EncodePixel(engine, current, currentColumn);
        EXPECT_EQ(code, 6);
        EXPECT_EQ(NonZero(red_), c.entries);
        EXPECT_EQ(NonZero(green_), c.entries);
        EXPECT_EQ(NonZero(blue_), c.entries);
        ExpectGuardsKept();
    }
}

TEST_F(EncoderTest, FlatImageOfABaseColourRepeatsItsCode) {
    // Slot 9 holds a colour no lower slot has.
    engine.paletteRed[9] = 208;
    engine.paletteGreen[9] = 48;
    engine.paletteBlue[9] = 112;
    ham4q::BuildNearestTable(engine);
    UseWidth(6);
    for (int row = 0; row < 3; ++row) {
        SetHeld({0, 0, 0});
        engine.prevCode = 0;
        for (int x = 0; x < 6; ++x) {
            SetPixel({208, 48, 112}, x);
            code = ham4q::EncodePixel(engine, current, currentColumn);
            EXPECT_EQ(code, 9) << "row " << row << ", column " << x << ": got " << int(code);
        }
    }
    EXPECT_TRUE(NonZero(red_).empty());
    EXPECT_TRUE(NonZero(green_).empty());
    EXPECT_TRUE(NonZero(blue_).empty());
}

TEST_F(EncoderTest, FirstColumnTakesABaseColourWhateverCameBefore) {
    ham4q::BuildNearestTable(engine);
    UseWidth(3);
    SetHeld({240, 0, 240});
    engine.prevCode = 0x3F;
    SetPixel({255, 255, 255}, 0);  // nearest to the grey 240 in slot 15
    code = ham4q::EncodePixel(engine, current, currentColumn);
    EXPECT_EQ(code, 15);
    EXPECT_EQ(Held(), (Rgb{240, 240, 240}));
}

}  // namespace
}  // namespace ham4q_test
