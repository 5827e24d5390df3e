// Whole exports with the encoding pass on worker threads: the same bytes
// as the model for any thread count and odd sizes, and Abort and a failing
// row write in the middle of a threaded pass.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_contents.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "reference_encoder.h"
#include "start_fixture.h"
#include "test_host.h"
#include "win16/testing.h"

namespace ham4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ThreadedExportTest : public StartFixture {
  protected:
    void SetUp() override {
        StartFixture::SetUp();
        backend_->savePath = target_;
        backend_->messageAnswer = IDOK;
        Record() = HostRecord{};
    }
    void TearDown() override {
        unsetenv("HAM4Q_THREADS");
        win16::testing::ClearFaults();
    }

    // Every requested row on `threads` threads, whatever the picture's size.
    void UseThreads(int threads) {
        setenv("HAM4Q_THREADS", std::to_string(threads).c_str(), 1);
        state.threadsAtAnySize = true;
    }
    // Start and the rows; the last result.
    std::int16_t RunRows(const HostImage& image) {
        StartOn(image);
        while (state.result == resultOk && host_.DeliverRequestedRow()) {
            host_.Enter();
            ContinueExport();
        }
        return state.result;
    }
    void Finish() {
        host_.Enter();
        FinishExport();
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        EXPECT_EQ(win16::testing::LiveFiles(), 0u);
    }
    std::vector<std::filesystem::path> FilesInDirectory() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) files.push_back(entry.path());
        return files;
    }

    std::string target_ = directory_ / "picture.ham";
};

HostImage Pixels(std::int16_t mode, std::int16_t width, std::int16_t height, unsigned seed) {
    HostImage image;
    image.colorMode = mode;
    image.width = width;
    image.height = height;
    std::mt19937 random(seed);
    for (int i = 0; i < width * height * image.BytesPerPixel(); ++i) image.bytes.push_back(std::uint8_t(random()));
    for (int k = 0; k < 256; ++k) {
        image.red[k] = std::uint8_t(random());
        image.green[k] = std::uint8_t(random());
        image.blue[k] = std::uint8_t(random());
    }
    return image;
}

// Soft ramps over most of the picture and noise in its last rows, so that
// the census finds most of its candidates at the end.
HostImage LateCandidates(std::int16_t width, std::int16_t height) {
    HostImage image = Pixels(3, width, height, 9);
    for (int y = 0; y < height - 2; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &image.bytes[std::size_t(3 * (y * width + x))];
            p[0] = std::uint8_t(x * 2);
            p[1] = std::uint8_t(y * 3);
            p[2] = std::uint8_t(100);
        }
    return image;
}

std::vector<RgbPixel> PixelsOf(const HostImage& image) {
    std::vector<RgbPixel> pixels;
    for (int i = 0; i < image.width * image.height; ++i) {
        const auto at = std::size_t(i);
        if (image.colorMode == 3)
            pixels.push_back({image.bytes[3 * at], image.bytes[3 * at + 1], image.bytes[3 * at + 2]});
        else if (image.colorMode == 2)
            pixels.push_back({image.red[image.bytes[at]], image.green[image.bytes[at]], image.blue[image.bytes[at]]});
        else
            pixels.push_back({image.bytes[at], image.bytes[at], image.bytes[at]});
    }
    return pixels;
}

TEST_F(ThreadedExportTest, AnyThreadCountWritesTheModelsBytes) {
    struct Case {
        const char* name;
        HostImage image;
    };
    std::vector<Case> cases = {
        {"rgb 300 x 23, rows of several spans", Pixels(3, 300, 23, 1)},
        {"candidates added in the last rows", LateCandidates(120, 30)},
        {"grayscale 97 x 11", Pixels(1, 97, 11, 2)},
        {"indexed 65 x 9", Pixels(2, 65, 9, 3)},
    };
    for (std::int16_t width : {1, 7, 9, 17, 33})
        for (std::int16_t height : {1, 2, 5}) cases.push_back({"odd size", Pixels(3, width, height, unsigned(width * height))});

    for (const Case& c : cases) {
        const Bytes expected =
            ReferenceHamFile(PixelsOf(c.image), c.image.width, c.image.height, c.image.width < c.image.height);
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.image.width) + " x " +
                         std::to_string(c.image.height) + ", threads " + std::to_string(threads));
            std::filesystem::remove(target_);
            UseThreads(threads);
            ASSERT_EQ(RunRows(c.image), resultOk);
            Finish();
            EXPECT_EQ(state.result, resultOk);
            EXPECT_EQ(FileBytes(target_), expected);
        }
    }
}

// Abort answered in the middle of the encoding pass stops at that row:
// no more progress, no file, the workers gone, and the next export runs.
TEST_F(ThreadedExportTest, AbortInTheMiddleOfAThreadedPassStopsThere) {
    UseThreads(4);
    const HostImage image = Pixels(3, 200, 40, 5);
    Record().abortAtCall = 40 + 17;  // row 16 of the encoding pass
    EXPECT_EQ(RunRows(image), resultReported);
    EXPECT_EQ(Record().progress.size(), 40u + 16u);
    EXPECT_FALSE(state.encoder.Running());
    Finish();
    EXPECT_TRUE(FilesInDirectory().empty());
    EXPECT_TRUE(backend_->messages.empty());

    Record() = HostRecord{};
    ASSERT_EQ(RunRows(image), resultOk);
    Finish();
    EXPECT_EQ(FileBytes(target_), ReferenceHamFile(PixelsOf(image), 200, 40, false));
}

// A row write that fails is reported once, in its own call or a later one
// (at most a ring's length later, at the latest in the last row's call),
// with the disk error; nothing is written after it and the target stays
// as it was.
TEST_F(ThreadedExportTest, FailingRowWriteIsReportedOnceAndKeepsTheTarget) {
    const HostImage image = Pixels(3, 150, 30, 6);
    for (int failingRow : {0, 9, 29}) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE("row " + std::to_string(failingRow) + ", threads " + std::to_string(threads));
            std::ofstream(target_, std::ios::binary | std::ios::trunc) << "old picture";
            backend_->messages.clear();
            Record() = HostRecord{};
            UseThreads(threads);
            win16::testing::Faults faults;
            faults.shortWrite = 76 + failingRow + 1;  // after the 76 header writes
            faults.shortWriteBytes = 3;
            win16::testing::SetFaults(faults);
            win16::testing::ResetCounters();
            EXPECT_EQ(RunRows(image), resultReported);
            EXPECT_EQ(win16::testing::GetCounters().lwrite, 76 + failingRow + 1);
            ASSERT_EQ(backend_->messages.size(), 1u);
            EXPECT_NE(backend_->messages[0].find("Disk error"), std::string::npos);
            const auto reportedAt = static_cast<int>(Record().progress.size()) - 30;  // encoding rows begun
            if (threads == 1) {
                EXPECT_EQ(reportedAt, failingRow + 1);
            } else {
                EXPECT_GE(reportedAt, failingRow + 1);
                EXPECT_LE(reportedAt, failingRow + 1 + state.encoder.RingLength());
            }
            EXPECT_FALSE(state.encoder.Running());
            win16::testing::ClearFaults();
            Finish();
            EXPECT_EQ(FileBytes(target_), Bytes({'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
            EXPECT_EQ(FilesInDirectory().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace ham4q::testing
