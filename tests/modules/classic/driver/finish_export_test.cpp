// Finish: buffers released once, the output renamed over the target only
// when complete, and a failed flush, close or rename reported.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "modules/common/resources/string_ids.h"

namespace ham4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FinishTest : public DriverTest {
  protected:
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the export starts.
    void WriteOldTarget() { std::ofstream(target_, std::ios::binary) << "old picture"; }
    Bytes OldTarget() const { return Bytes{'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}; }
};

// The census takes one Continue per row, three here, so an abort at call 2 comes before any
// encoding and no file has been opened yet. RunRows has already returned the cancel; Finish itself
// still returns resultOk.
TEST_F(FinishTest, AfterACancelledCensusReleasesEverythingAndClosesNoFile) {
    Begin(SolidRgb(4, 3, 1, 2, 3));
    Record().abortAtCall = 2;
    EXPECT_EQ(RunRows(), resultReported);
    // Set so that the check below can see Finish clear it.
    host_.block().modifiedFlag = 1;
    win16::testing::ResetCounters();
    EXPECT_EQ(Finish(), resultOk);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    EXPECT_EQ(win16::testing::GetCounters().lclose, 0);
    EXPECT_EQ(host_.block().modifiedFlag, 0);
    EXPECT_EQ(Engine().candidateReleases, 1);
    EXPECT_EQ(state.planarRow, nullptr);
    EXPECT_EQ(state.engine.errBlue, nullptr);
}

// Three calls do the census of the three rows and the fourth begins the encoding, which leaves the
// output open. Finish then frees four blocks and closes one file.
TEST_F(FinishTest, TwiceReleasesAndClosesNothingTwice) {
    Begin(SolidRgb(4, 3, 1, 2, 3));
    Continue();
    Continue();
    Continue();
    Continue();  // the file is open in the encoding pass
    win16::testing::ResetCounters();
    EXPECT_EQ(Finish(), resultOk);
    // A copy, so the second Finish cannot change it. The counters are not reset in between: equal
    // totals mean that the second call freed and closed nothing.
    const auto first = win16::testing::GetCounters();
    EXPECT_EQ(first.globalFree, 4);
    EXPECT_EQ(first.lclose, 1);
    EXPECT_EQ(Finish(), resultOk);
    const auto second = win16::testing::GetCounters();
    EXPECT_EQ(second.globalFree, first.globalFree);
    EXPECT_EQ(second.lclose, first.lclose);
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(FinishTest, CompleteExportReplacesTheTargetAndLeavesNoTemporaryFile) {
    WriteOldTarget();
    Begin(SolidRgb(4, 3, 1, 2, 3));
    ASSERT_EQ(RunRows(), 0);
    EXPECT_EQ(Finish(), resultOk);
    // 204 bytes in all against the old picture's 11, so the size alone shows which file is there.
    EXPECT_EQ(TargetBytes().size(), 168u + 12 * 3);
    EXPECT_TRUE(StrayFiles().empty());
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

// Every row written, but the host never finished: Continue has nothing
// more to do, and the export thrown away (as the next Start does) keeps
// the old target even though the new file was complete.
TEST_F(FinishTest, CompleteExportThatIsDiscardedLeavesTheTargetAsItWas) {
    WriteOldTarget();
    Begin(SolidRgb(4, 3, 1, 2, 3));
    ASSERT_EQ(RunRows(), 0);
    ASSERT_EQ(state.phase, ExportPhase::Written);
    // Reset after the rows, so that the write count below covers just the extra Continue.
    win16::testing::ResetCounters();
    EXPECT_EQ(Continue(), resultReported);
    EXPECT_EQ(win16::testing::GetCounters().lwrite, 0) << "no write after the last row";
    // DiscardExport is called directly, so the Enter that the fixture's Continue and Finish do
    // first has to be done here.
    host_.Enter();
    DiscardExport(state);
    EXPECT_EQ(state.phase, ExportPhase::Idle);
    EXPECT_EQ(state.file.output.handle, 0);
    EXPECT_EQ(TargetBytes(), OldTarget());
    EXPECT_TRUE(StrayFiles().empty());
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(FinishTest, ExportThatDidNotCompleteLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        int abortAtCall;
        win16::testing::Faults faults;
        // Whether one message box is expected; a cancelled export shows none.
        bool diskError;
    };
    win16::testing::Faults headerShort;
    headerShort.shortWrite = 20;
    win16::testing::Faults rowShort;
    rowShort.shortWrite = 77;
    win16::testing::Faults noFile;
    noFile.failOpenFile = 1;
    const Case cases[] = {
        {"cancelled in the encoding pass", 5, {}, false},    {"cancelled in the census", 2, {}, false},
        {"short write in the header", 0, headerShort, true}, {"short write of a row", 0, rowShort, true},
        {"file that cannot be created", 0, noFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine() = EngineRecord{};
        Record() = HostRecord{};
        ResetState();
        WriteOldTarget();
        Begin(SolidRgb(4, 3, 1, 2, 3));
        Record().abortAtCall = c.abortAtCall;
        // Set after Begin, so that the fault cannot touch the setting up.
        win16::testing::SetFaults(c.faults);
        EXPECT_EQ(RunRows(), resultReported);
        // Cleared before Finish, so that the old target stays because the export is incomplete and
        // not because a step of Finish failed.
        win16::testing::ClearFaults();
        EXPECT_EQ(Finish(), resultOk);
        EXPECT_EQ(TargetBytes(), OldTarget());
        EXPECT_TRUE(StrayFiles().empty()) << "a temporary file was left behind";
        EXPECT_EQ(Messages().size(), c.diskError ? 1u : 0u);
        EXPECT_EQ(win16::testing::LiveFiles(), 0u);
    }
}

TEST_F(FinishTest, FailedFlushCloseOrRenameIsADiskErrorAndKeepsTheTarget) {
    struct Case {
        const char* name;
        win16::testing::Faults faults;
    };
    win16::testing::Faults commit;
    commit.failCommit = 1;
    win16::testing::Faults close;
    close.failClose = 1;
    win16::testing::Faults replace;
    replace.failReplace = 1;
    const Case cases[] = {{"flush", commit}, {"close", close}, {"rename", replace}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine() = EngineRecord{};
        ResetState();
        // remove_all accepts a path that does not exist, as on the first pass.
        std::filesystem::remove_all(target_);
        WriteOldTarget();
        Begin(SolidRgb(4, 2, 1, 2, 3));
        ASSERT_EQ(RunRows(), 0);
        host_.block().modifiedFlag = 1;
        // Set only after every row is written, so Finish is the one to meet the fault.
        win16::testing::SetFaults(c.faults);
        EXPECT_EQ(Finish(), resultReported);
        win16::testing::ClearFaults();
        EXPECT_EQ(Messages(), std::vector<std::string>{Text(idsDiskError)});
        // After a cancelled census Finish succeeds and clears the flag; a Finish that fails leaves
        // it at 1.
        EXPECT_EQ(host_.block().modifiedFlag, 1) << "modifiedFlag keeps its value";
        // The handle is given up even when the close is what failed.
        EXPECT_EQ(state.file.output.handle, 0);
        EXPECT_EQ(TargetBytes(), OldTarget());
        EXPECT_TRUE(StrayFiles().empty());
        std::filesystem::remove_all(target_);
    }
}

}  // namespace
}  // namespace ham4q::testing
