// The two-pass row driver, with the colour engine replaced by a recorder.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "modules/common/resources/string_ids.h"

namespace ham4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST_F(DriverTest, TwoHundredRowsReportProgressAgainstTwiceTheRows) {
    Begin(SolidRgb(3, 200, 10, 20, 30));
    ASSERT_EQ(RunRows(), 0);
    const auto& progress = Record().progress;
    ASSERT_EQ(progress.size(), 400u);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(progress[i], std::make_pair(i + 1, 400))
            << "call " << i + 1 << ": got (" << progress[i].first << ", " << progress[i].second << ")";
    EXPECT_EQ(Engine().census.size(), 600u);
    EXPECT_EQ(Engine().encoded.size(), 600u);
    EXPECT_EQ(Engine().palettes, 1);
    EXPECT_EQ(Engine().nearestTables, 1);
    EXPECT_EQ(host_.block().requestTop, 200);
    EXPECT_EQ(host_.block().requestBottom, 200);
    EXPECT_EQ(state.phase, ExportPhase::Written);
}

TEST_F(DriverTest, AbortInTheFirstCallProcessesNothing) {
    Begin(SolidRgb(4, 3, 1, 2, 3));
    Record().abortAtCall = 1;
    EXPECT_EQ(Continue(), resultReported);
    EXPECT_TRUE(Engine().census.empty());
    EXPECT_TRUE(Record().progress.empty());
    EXPECT_EQ(state.file.output.handle, 0);
}

TEST_F(DriverTest, AbortInTheEncodingPassStopsBeforeTheRow) {
    Begin(SolidRgb(4, 3, 1, 2, 3));
    Record().abortAtCall = 5;     // the second encoding row
    Record().abortAnswer = 0x80;  // any non-zero answer, not only 1
    EXPECT_EQ(RunRows(), resultReported);
    EXPECT_EQ(Engine().encoded.size(), 4u);
    EXPECT_EQ(state.phase, ExportPhase::Idle);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DriverTest, HeaderThatCannotBeWrittenShowsDiskErrorOnceAndStaysInTheCensus) {
    Begin(SolidRgb(4, 2, 1, 2, 3));
    win16::testing::Faults faults;
    faults.failOpenFile = 1;
    win16::testing::SetFaults(faults);
    EXPECT_EQ(RunRows(), resultReported);
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(idsDiskError)});
    EXPECT_EQ(state.phase, ExportPhase::Idle) << "the encoding pass never began";
    EXPECT_TRUE(Engine().encoded.empty());
    EXPECT_EQ(host_.block().requestTop, host_.block().requestBottom) << "no row is wanted any more";
    EXPECT_EQ(host_.block().requestTop, 2);
}

TEST_F(DriverTest, ShortRowWriteShowsDiskErrorAndEndsTheRows) {
    Begin(SolidRgb(4, 3, 1, 2, 3));
    win16::testing::Faults faults;
    faults.shortWrite = kHeaderWrites + 2;  // the header's writes, then the second row
    faults.shortWriteBytes = 5;
    win16::testing::SetFaults(faults);
    EXPECT_EQ(RunRows(), resultReported);
    EXPECT_EQ(Messages(), std::vector<std::string>{Text(idsDiskError)});
    EXPECT_EQ(Engine().encoded.size(), 8u);
    EXPECT_EQ(state.phase, ExportPhase::Idle);
    win16::testing::ClearFaults();
    EXPECT_EQ(Continue(), resultReported) << "no row after the failed one";
    EXPECT_EQ(Engine().encoded.size(), 8u);
}

TEST_F(DriverTest, ReadsEachModeIntoTheCurrentColour) {
    struct Case {
        const char* name;
        HostImage image;
        std::vector<std::array<std::int16_t, 3>> expected;
    };
    HostImage gray;
    gray.colorMode = 1;
    gray.width = 2;
    gray.height = 1;
    gray.bytes = {7, 250};
    HostImage indexed = gray;
    indexed.colorMode = 2;
    indexed.bytes = {3, 200};
    indexed.red[3] = 11, indexed.green[3] = 22, indexed.blue[3] = 33;
    indexed.red[200] = 44, indexed.green[200] = 55, indexed.blue[200] = 66;
    HostImage rgb = SolidRgb(2, 1, 0, 0, 0);
    rgb.bytes = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {"grayscale", gray, {{7, 7, 7}, {250, 250, 250}}},
        {"indexed", indexed, {{11, 22, 33}, {44, 55, 66}}},
        {"rgb", rgb, {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        Engine() = EngineRecord{};
        Begin(c.image);
        ASSERT_EQ(RunRows(), 0) << c.name;
        Finish();
        for (const auto* seen : {&Engine().census, &Engine().encoded}) {
            ASSERT_EQ(seen->size(), 2u) << c.name;
            for (std::size_t x = 0; x < 2; ++x) {
                const PixelSeen& p = (*seen)[x];
                EXPECT_EQ(p.column, std::int16_t(x)) << c.name;
                EXPECT_EQ((std::array<std::int16_t, 3>{p.red, p.green, p.blue}), c.expected[x])
                    << c.name << " pixel " << x;
            }
        }
    }
}

// Error entries hold 16 times the error; the driver floors the division
// and clamps the sum.
TEST_F(DriverTest, AddsTheDiffusedErrorFlooredAndClamped) {
    struct Case {
        std::uint8_t source;
        std::int16_t entry;
        std::int16_t expected;
    };
    const Case cases[] = {{250, 160, 255}, {3, -80, 0},     {100, -1, 99},  {100, 15, 100},
                          {0, 4095, 255},  {255, -4096, 0}, {100, -16, 99}, {100, -17, 98}};
    const std::int16_t width = std::size(cases);
    HostImage image = SolidRgb(width, 1, 0, 0, 0);
    for (int x = 0; x < width; ++x)
        image.bytes[3 * x] = image.bytes[3 * x + 1] = image.bytes[3 * x + 2] = cases[x].source;
    Begin(image);
    // The encoding row takes its error from what was collected below.
    for (int x = 0; x < width; ++x)
        state.engine.errRed[width + x] = state.engine.errGreen[width + x] = state.engine.errBlue[width + x] =
            cases[x].entry;
    ASSERT_EQ(RunRows(), 0);
    ASSERT_EQ(Engine().encoded.size(), std::size_t(width));
    for (int x = 0; x < width; ++x) {
        const PixelSeen& p = Engine().encoded[x];
        EXPECT_EQ(p.red, cases[x].expected) << "source " << int(cases[x].source) << ", entry " << cases[x].entry
                                            << ": expected " << cases[x].expected << ", got " << p.red;
        EXPECT_EQ(p.green, cases[x].expected);
        EXPECT_EQ(p.blue, cases[x].expected);
    }
}

// What the encoder collects for the row below reaches that row once: the
// lower half is cleared at every row.
TEST_F(DriverTest, CollectedErrorMovesDownOneRowAndIsClearedAfterUse) {
    Begin(SolidRgb(3, 3, 100, 100, 100));
    Engine().afterEncode = [](std::int16_t column, EncodingRow&) {
        state.engine.errGreen[state.width + column] += 16 * 5;
    };
    ASSERT_EQ(RunRows(), 0);
    ASSERT_EQ(Engine().encoded.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const int expected = i < 3 ? 100 : 105;
        EXPECT_EQ(Engine().encoded[i].green, expected)
            << "pixel " << i << ": expected " << expected << ", got " << Engine().encoded[i].green;
        EXPECT_EQ(Engine().encoded[i].red, 100);
    }
}

TEST_F(DriverTest, EveryEncodingRowStartsFromBlackAndCodeZero) {
    Begin(SolidRgb(2, 3, 100, 100, 100));
    Engine().codeFor = [](std::int16_t) { return std::uint8_t(0x07); };
    Engine().afterEncode = [](std::int16_t, EncodingRow& row) { row.heldRed = 112; };
    ASSERT_EQ(RunRows(), 0);
    for (std::size_t i = 0; i < Engine().encoded.size(); i += 2) {
        EXPECT_EQ(Engine().encoded[i].heldRed, 0u) << "row " << i / 2;
        EXPECT_EQ(Engine().encoded[i].prevCode, 0) << "row " << i / 2;
        EXPECT_EQ(Engine().encoded[i + 1].prevCode, 0x07) << "row " << i / 2;
    }
}

// The six bitplanes of one row, read back from the file's first BODY row.
TEST_F(DriverTest, PacksEachCodeBitIntoItsPlane) {
    struct Case {
        const char* name;
        std::int16_t width;
        std::vector<std::uint8_t> codes;
        Bytes expectedRow;
    };
    const Case cases[] = {
        {"width 1, all six bits", 1, {0x3F}, {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0}},
        {"width 2, code 0x2A at pixel 1", 2, {0x00, 0x2A}, {0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40, 0}},
        {"width 9, plane 0 full", 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"width 9, code 0x2A at pixel 8",
         9,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x2A},
         {0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80}},
        {"width 17, modify blue at pixel 16",
         17,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine() = EngineRecord{};
        const std::vector<std::uint8_t> codes = c.codes;
        Engine().codeFor = [codes](std::int16_t column) { return codes[std::size_t(column)]; };
        Begin(SolidRgb(c.width, 1, 0, 0, 0));
        ASSERT_EQ(RunRows(), 0);
        ASSERT_EQ(Finish(), 0);
        Bytes file = TargetBytes();
        ASSERT_EQ(file.size(), 168 + c.expectedRow.size());
        EXPECT_EQ(Bytes(file.begin() + 168, file.end()), c.expectedRow);
    }
}

// Whatever the block's request fields say at the next call, the driver
// works on the row it asked for, over the image's columns only (rowData
// is mapped for exactly one row, so a read past it would be fatal).
TEST_F(DriverTest, IgnoresRequestFieldsChangedByTheHost) {
    Begin(SolidRgb(5, 2, 9, 9, 9));
    host_.DeliverRequestedRow();
    host_.block().requestLeft = -20;
    host_.block().requestRight = 3000;
    host_.block().requestBottom = 2;
    host_.Enter();
    ContinueExport(state);
    ASSERT_EQ(state.result, 0);
    ASSERT_EQ(Engine().census.size(), 5u);
    EXPECT_EQ(Engine().census.front().column, 0);
    EXPECT_EQ(Engine().census.back().column, 4);
    EXPECT_EQ(Record().progress.back(), std::make_pair(1, 4));
    EXPECT_EQ(host_.block().requestTop, 1);
    EXPECT_EQ(host_.block().requestBottom, 2);
}

// The rows are read in the mode accepted at Start: a host that changes
// colorMode afterwards cannot make the driver read past a row.
TEST_F(DriverTest, ColourModeIsTheOneStartAccepted) {
    for (const std::int16_t changed : {std::int16_t(0), std::int16_t(3), std::int16_t(4), std::int16_t(-1)}) {
        SCOPED_TRACE(::testing::Message() << "colorMode changed to " << changed);
        Engine() = EngineRecord{};
        ResetState();
        HostImage gray;
        gray.colorMode = 1;
        gray.width = 3;
        gray.height = 2;
        gray.bytes = {10, 20, 30, 40, 50, 60};
        Begin(gray);
        host_.block().colorMode = changed;
        ASSERT_EQ(RunRows(), 0);
        ASSERT_EQ(Engine().census.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const PixelSeen& p = Engine().census[i];
            EXPECT_EQ((std::array<std::int16_t, 3>{p.red, p.green, p.blue}),
                      (std::array<std::int16_t, 3>{gray.bytes[i], gray.bytes[i], gray.bytes[i]}))
                << "pixel " << i;
        }
        Finish();
    }
}

// A host function that calls the module back during Continue: a Finish
// gives everything back and the Continue leaves it alone; a Continue
// inside a Continue is refused.
TEST_F(DriverTest, HostCallingTheModuleBackDuringContinue) {
    struct Case {
        const char* name;
        bool inProgress;    // else in the abort test
        int atCall;         // the Continue call (1 = the first)
        bool nestedFinish;  // else a nested Continue
    };
    const Case cases[] = {
        {"Finish from the abort test, census pass", false, 1, true},
        {"Finish from the progress report, census pass", true, 2, true},
        {"Finish from the abort test, encoding pass", false, 4, true},
        {"Finish from the progress report, encoding pass", true, 5, true},
        {"Continue from the abort test", false, 2, false},
        {"Continue from the progress report, encoding pass", true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine() = EngineRecord{};
        Record() = HostRecord{};
        ResetState();
        Begin(SolidRgb(4, 3, 1, 2, 3));
        int calls = 0;
        std::int16_t nestedResult = 0;
        auto callBack = [&] {
            if (++calls != c.atCall) return;
            host_.Enter();
            if (c.nestedFinish) {
                FinishExport(state);
            } else {
                ContinueExport(state);
            }
            nestedResult = state.result;
        };
        (c.inProgress ? Record().duringProgress : Record().duringAbortTest) = callBack;
        std::int16_t result = 0;
        while (result == 0 && host_.block().requestTop < host_.block().requestBottom) result = Continue();
        if (c.nestedFinish) {
            EXPECT_EQ(result, resultReported);
            EXPECT_EQ(nestedResult, resultOk);
            EXPECT_EQ(state.planarRow, nullptr);
            EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty()) << "a block is still held";
            EXPECT_EQ(win16::testing::LiveFiles(), 0u);
            EXPECT_TRUE(StrayFiles().empty()) << "a temporary file is left";
        } else {
            EXPECT_EQ(nestedResult, resultReported) << "the inner Continue is refused";
            EXPECT_EQ(result, 0) << "the outer Continue goes on";
            EXPECT_EQ(Engine().census.size() + Engine().encoded.size(), 24u) << "each row once per pass";
        }
        Record().duringAbortTest = Record().duringProgress = nullptr;
        Finish();
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    }
}

TEST_F(DriverTest, ContinueOutsideTheRowsDoesNothing) {
    struct Case {
        const char* name;
        std::function<void(DriverTest&)> before;
    };
    const Case cases[] = {
        {"before any Start", [](DriverTest&) {}},
        {"after the empty request", [](DriverTest& t) { ASSERT_EQ(t.RunRows(), 0); }},
        {"after an abort",
         [](DriverTest& t) {
             Record().abortAtCall = 2;
             t.RunRows();
         }},
        {"after Finish",
         [](DriverTest& t) {
             t.Continue();
             t.Finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine() = EngineRecord{};
        Record() = HostRecord{};
        ResetState();
        if (std::string(c.name) != "before any Start") Begin(SolidRgb(2, 2, 1, 1, 1));
        host_.Use(image_);
        c.before(*this);
        const auto census = Engine().census.size(), encoded = Engine().encoded.size();
        const int aborts = Record().abortCalls;
        const std::size_t progress = Record().progress.size();
        win16::testing::ResetCounters();
        host_.Enter();
        ContinueExport(state);
        EXPECT_EQ(state.result, resultReported);
        EXPECT_EQ(Engine().census.size(), census);
        EXPECT_EQ(Engine().encoded.size(), encoded);
        EXPECT_EQ(Record().abortCalls, aborts) << "no host function is called";
        EXPECT_EQ(Record().progress.size(), progress) << "no progress is reported";
        EXPECT_EQ(win16::testing::GetCounters().lwrite, 0);
        Finish();
    }
}

}  // namespace
}  // namespace ham4q::testing
