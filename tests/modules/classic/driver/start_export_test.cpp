// Start: the size warning, the mode and size check, the Interlace
// default, the save dialog and the buffers it holds.
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "common/export_phase_print.h"
#include "common/failing_allocator.h"
#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "recording_backend.h"
#include "start_fixture.h"
#include "test_host.h"
#include "win16/far.h"
#include "win16/testing.h"

namespace ham4q::testing {
namespace {

class StartTest : public StartFixture {
  protected:
    void TearDown() override {
        win16::testing::ClearFaults();
        host_.Enter();
        FinishExport(state);
    }
    std::int16_t Start(std::int16_t mode, std::int16_t width, std::int16_t height) {
        image_ = HostImage{};
        image_.colorMode = mode;
        image_.width = width;
        image_.height = height;
        StartOn(image_);
        return state.result;
    }
    void SaveTo(const std::string& name) { backend_->savePath = directory_ / name; }

    HostImage image_;
};

TEST_F(StartTest, UnusualSizesGetTheWarningAndItsCancelStops) {
    struct Case {
        std::int16_t width, height;
        bool warned;
    };
    const Case cases[] = {{320, 200, false}, {320, 400, false}, {320, 240, false}, {320, 480, false}, {352, 240, false},
                          {352, 480, false}, {640, 400, true},  {200, 320, true},  {320, 201, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        *backend_ = RecordingBackend{};
        backend_->messageAnswer = IDCANCEL;
        const std::int16_t result = Start(3, c.width, c.height);
        EXPECT_EQ(result, resultReported);
        EXPECT_EQ(backend_->messages.size(), c.warned ? 1u : 0u);
        // Cancel in the warning ends before the dialog; without a warning
        // the dialog comes (and is cancelled here).
        EXPECT_EQ(backend_->dialogs, c.warned ? 0 : 1);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    }
}

TEST_F(StartTest, InterlaceIsOfferedForTallImages) {
    const std::tuple<std::int16_t, std::int16_t, bool> cases[] = {
        {320, 400, true}, {320, 200, false}, {300, 300, false}};
    for (const auto& [width, height, interlace] : cases) {
        *backend_ = RecordingBackend{};
        Start(3, width, height);
        EXPECT_EQ(backend_->interlaceShown, interlace) << width << " x " << height;
    }
}

// The dialog belongs to the host's window and offers the document's name
// without its extension, brought to the file type's.
TEST_F(StartTest, TheDialogOffersTheDocumentsNameInTheHostsWindow) {
    HWND hostWindow = CreateWindow("VandrelleFrame", "Vandrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 600, 400, 0,
                                   0, 0, nullptr);
    HWND ownerRecord[1] = {hostWindow};
    win16::FarMapping ownerMapping(ownerRecord);
    const std::pair<const char*, const char*> cases[] = {
        {"picture.tif", "picture.ham"}, {"a.tar.gz", "a.ham"}, {"sunset", "sunset.ham"}};
    for (const auto& [document, shown] : cases) {
        SCOPED_TRACE(document);
        *backend_ = RecordingBackend{};
        image_ = SolidRgb(320, 200, 0, 0, 0);
        host_.Use(image_);
        host_.block().ownerInfo = ownerMapping.address();
        host_.SetDocumentName(directory_ / document);
        host_.Enter();
        StartExport(state);
        EXPECT_EQ(state.result, resultReported) << "the dialog is cancelled";
        EXPECT_EQ(backend_->nameShown, shown);
        EXPECT_EQ(backend_->dialogOwner, hostWindow);
    }
    DestroyWindow(hostWindow);
}

// A host that fills all 256 bytes of the document name leaves it without
// its NUL: the dialog offers what the first 255 make, and nothing is read
// past them (scripts/valgrind-runs.sh runs this under valgrind).  A file
// name is at most 255 bytes, its extension included.
TEST_F(StartTest, AnUnterminatedDocumentNameIsCutAt255Bytes) {
    const std::string folder = directory_.path().string() + "/";
    const std::size_t rest = 256 - folder.size() - 1;
    struct Case {
        const char* what;
        std::string name;  // all 256 bytes
        std::string shown;
    };
    const Case cases[] = {
        {"in a folder, its 256th byte left out", folder + std::string(rest, 'n') + "y",
         std::string(rest, 'n') + ".ham"},
        {"an extension cut by the 255th byte", std::string(251, 'n') + ".tiff", std::string(251, 'n') + ".ham"},
        {"no dot: the longest file name", std::string(256, 'n'), std::string(251, 'n') + ".ham"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.name.size(), sizeof host_.block().documentName) << c.what;
        *backend_ = RecordingBackend{};
        image_ = SolidRgb(320, 200, 0, 0, 0);
        host_.Use(image_);
        std::memcpy(host_.block().documentName, c.name.data(), c.name.size());
        host_.Enter();
        StartExport(state);
        EXPECT_EQ(state.result, resultReported) << c.what << ": the dialog is cancelled";
        EXPECT_EQ(backend_->nameShown, c.shown) << c.what;
    }
}

TEST_F(StartTest, ImagesThatCannotBeConvertedAreRefusedAfterTheWarning) {
    struct Case {
        const char* name;
        std::int16_t mode, width, height;
        std::size_t warnings;
    };
    const Case cases[] = {
        {"mode 0", 0, 320, 200, 0},          {"mode 4", 4, 320, 200, 0},           {"mode 4, odd size", 4, 33, 3, 1},
        {"negative width", 3, -320, 200, 1}, {"negative height", 1, 320, -200, 1}, {"no columns", 3, 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *backend_ = RecordingBackend{};
        EXPECT_EQ(Start(c.mode, c.width, c.height), errBadMode);
        EXPECT_EQ(backend_->messages.size(), c.warnings);
        EXPECT_EQ(backend_->dialogs, 0);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    }
}

TEST_F(StartTest, SizesTheRowBuffersFromTheWidth) {
    struct Case {
        std::int16_t width;
        std::int32_t planeRowBytes, rowBytes;
    };
    const Case cases[] = {{1, 2, 12}, {16, 2, 12}, {17, 4, 24}, {320, 40, 240}, {32767, 4096, 24576}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width);
        SaveTo("out.ham");
        ASSERT_EQ(Start(3, c.width, 2), resultOk);
        EXPECT_EQ(state.planeRowBytes, c.planeRowBytes);
        EXPECT_EQ(state.planeStride, c.planeRowBytes);
        EXPECT_EQ(state.rowBytes, c.rowBytes);
        HGLOBAL handle;
        std::memcpy(&handle, reinterpret_cast<std::uint8_t*>(state.engine.errRed) - 2, sizeof handle);
        EXPECT_EQ(GlobalSize(handle), 4u * c.width + 2);
        EXPECT_EQ(host_.block().requestTop, 0);
        EXPECT_EQ(host_.block().requestBottom, 1);
        EXPECT_EQ(state.phase, ExportPhase::FirstPass);
        host_.Enter();
        FinishExport(state);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    }
}

// The n-th allocation after the dialog fails: every block taken before it
// is back, except the row buffers when the candidate table fails.
TEST_F(StartTest, FailedAllocationGivesBackWhatStartTook) {
    // Four row buffers, then the candidate table's first block.
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE(::testing::Message() << "allocation " << failing << " after the dialog fails");
        SaveTo("out.ham");
        backend_->onSave = [failing] {
            win16::testing::Faults faults;
            faults.failGlobalAlloc = failing;
            win16::testing::SetFaults(faults);
        };
        EXPECT_EQ(Start(3, 320, 200), errOutOfMemory);
        win16::testing::ClearFaults();
        EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), failing == 5 ? 4u : 0u);
        host_.Enter();
        FinishExport(state);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        host_.Enter();
        ContinueExport(state);
        EXPECT_EQ(state.result, resultReported) << "no rows after a failed Start";
    }
}

// The n-th C++ allocation from the Save button on fails (the row scratch
// among them): Start ends with errOutOfMemory holding nothing but, when
// the candidate table failed, the row buffers until Finish (or, while the
// dialog still runs, as a dialog that could not get its memory), until n
// is past the last one and Start succeeds.
TEST_F(StartTest, FailedCppAllocationGivesBackWhatStartTook) {
    int outOfMemory = 0;
    for (long failing = 1;; ++failing) {
        SCOPED_TRACE(::testing::Message() << "C++ allocation " << failing << " after Save fails");
        ASSERT_LT(failing, 1000);
        SaveTo("out.ham");
        backend_->onSave = [failing] { FailAllocation(failing); };
        const std::int16_t result = Start(3, 320, 200);
        StopCountingAllocations();
        if (result == resultOk) break;
        if (result == errOutOfMemory) {
            ++outOfMemory;
        } else {
            EXPECT_EQ(result, resultReported);
            EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_MEMALLOCFAILURE));
        }
        const bool rowBuffersHeld = state.planarRow != nullptr;
        EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), rowBuffersHeld ? 4u : 0u);
        EXPECT_EQ(state.rows.rgb.empty(), !rowBuffersHeld);
        host_.Enter();
        FinishExport(state);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
    }
    EXPECT_GT(outOfMemory, 0);
}

// A picture without rows: Start asks for the empty rectangle, and a
// Continue after it has nothing to do, not even a progress report.
TEST_F(StartTest, APictureWithoutRowsWantsNoContinue) {
    SaveTo("out.ham");
    const std::size_t reports = Record().progress.size();
    ASSERT_EQ(Start(3, 320, 0), resultOk);
    EXPECT_EQ(host_.block().requestTop, 0);
    EXPECT_EQ(host_.block().requestBottom, 0);
    host_.Enter();
    ContinueExport(state);
    EXPECT_EQ(state.result, resultReported);
    EXPECT_EQ(Record().progress.size(), reports);
    host_.Enter();
    FinishExport(state);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
}

TEST_F(StartTest, CancelInTheDialogHoldsNothing) {
    EXPECT_EQ(Start(3, 320, 200), resultReported);
    EXPECT_EQ(backend_->dialogs, 1);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
}

// A second Start while an export is running (the host never finished the
// first): the first's blocks and its partial file are given back.
TEST_F(StartTest, SecondStartGivesBackTheRunningExport) {
    image_ = SolidRgb(4, 3, 90, 150, 210);
    SaveTo("first.ham");
    StartOn(image_);
    ASSERT_EQ(state.result, resultOk);
    for (int call = 0; call < 4; ++call) {  // the census, the header and one row
        host_.DeliverRequestedRow();
        host_.Enter();
        ContinueExport(state);
        ASSERT_EQ(state.result, resultOk);
    }
    const auto held = win16::testing::LiveGlobalHandles().size();
    ASSERT_EQ(
        std::distance(std::filesystem::directory_iterator(directory_.path()), std::filesystem::directory_iterator()), 1)
        << "the first's temporary file";

    SaveTo("second.ham");
    StartOn(image_);
    ASSERT_EQ(state.result, resultOk);
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path())) << "the first's temporary file is left";
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
    EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), held + 4) << "only the second's blocks and table";
    host_.Enter();
    FinishExport(state);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
}

}  // namespace
}  // namespace ham4q::testing
