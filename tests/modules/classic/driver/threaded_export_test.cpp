// Whole exports with the census and the encoding pass on worker threads:
// the same bytes as the model for any thread count and odd sizes, the
// threads started once for both passes, and Abort, a second Start and a
// failing row write in the middle of a threaded pass.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/affinity_mask.h"
#include "common/export_phase_print.h"
#include "common/file_contents.h"
#include "common/picture.h"
#include "common/process_threads.h"
#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "modules/threads/usable_cores.h"
#include "reference_encoder.h"
#include "start_fixture.h"
#include "test_host.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace ham4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kOldPicture = {'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

std::vector<RgbPixel> PixelsOf(const HostImage& image);

class ThreadedExportTest : public StartFixture {
  protected:
    void SetUp() override {
        StartFixture::SetUp();
        backend_->savePath = target_;
        backend_->messageAnswer = IDOK;
        Record() = HostRecord{};
        threadsBefore_ = LastingThreads();
    }
    void TearDown() override {
        WriteProfileString("HAM4Q", "Threads", nullptr);
        win16::testing::ClearFaults();
    }

    // The profile entry: a number given is used at any size.
    void UseThreads(int threads) { WriteProfileString("HAM4Q", "Threads", std::to_string(threads).c_str()); }
    // Start and the rows; the last result.  Notes every thread the
    // process had at each call.
    std::int16_t RunRows(const HostImage& image) {
        StartOn(image);
        messagesAtStart_ = backend_->messages.size();
        threadsSeen_.clear();
        while (state.result == resultOk && host_.DeliverRequestedRow()) {
            host_.Enter();
            ContinueExport(state);
            for (const std::string& thread : ProcessThreads())
                if (!threadsBefore_.contains(thread)) threadsSeen_.insert(thread);
        }
        return state.result;
    }
    // Finish gives back everything, the export's threads too.
    void Finish() {
        host_.Enter();
        FinishExport(state);
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        EXPECT_EQ(win16::testing::LiveFiles(), 0u);
        EXPECT_EQ(state.workers, nullptr);
        EXPECT_EQ(ThreadsLeftSince(threadsBefore_), std::set<std::string>{}) << "threads left after Finish";
    }
    // The export's own threads over its rows: started once for both passes
    // and still held by its group.
    void ExpectThreadsStartedOnce(std::size_t threads) {
        EXPECT_EQ(threadsSeen_.size(), threads) << "threads the export started";
        ASSERT_NE(state.workers, nullptr);
        EXPECT_EQ(state.workers->ThreadsStarted(), threads);
        EXPECT_FALSE(state.workers->Launched()) << "a job left running";
    }
    // Abort answered at call `abortAtCall` (1 = the census's first row)
    // stops at that row: no more progress, no message, the workers out of
    // their job (`threadsStarted` of them started so far, each once) and
    // gone after Finish, the old file as it was and no temporary file.
    void ExpectAbortStopsAt(const HostImage& image, int abortAtCall, std::size_t threadsStarted) {
        std::ofstream(target_, std::ios::binary | std::ios::trunc) << "old picture";
        Record() = HostRecord{};
        Record().abortAtCall = abortAtCall;
        EXPECT_EQ(RunRows(image), resultReported);
        EXPECT_EQ(Record().progress.size(), static_cast<std::size_t>(abortAtCall - 1));
        EXPECT_FALSE(state.census.Running());
        EXPECT_FALSE(state.encoder.Running());
        ExpectThreadsStartedOnce(threadsStarted);
        Finish();
        EXPECT_TRUE(RowMessages().empty());
        EXPECT_EQ(FileBytes(target_), kOldPicture);
        EXPECT_EQ(FilesInDirectory().size(), 1u);
    }
    // A whole export of the picture writes the model's file.
    void ExpectWholeExport(const HostImage& image) {
        Record() = HostRecord{};
        ASSERT_EQ(RunRows(image), resultOk);
        Finish();
        EXPECT_EQ(FileBytes(target_),
                  ReferenceHamFile(PixelsOf(image), image.width, image.height, image.width < image.height));
    }
    // The messages shown by the rows' calls (Start may warn or ask).
    std::vector<std::string> RowMessages() const {
        return {backend_->messages.begin() + static_cast<std::ptrdiff_t>(messagesAtStart_), backend_->messages.end()};
    }
    std::vector<std::filesystem::path> FilesInDirectory() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) files.push_back(entry.path());
        return files;
    }

    std::string target_ = directory_ / "picture.ham";
    std::size_t messagesAtStart_ = 0;
    std::set<std::string> threadsBefore_, threadsSeen_;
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
    for (std::int16_t width : {std::int16_t{1}, std::int16_t{7}, std::int16_t{9}, std::int16_t{17}, std::int16_t{33}})
        for (std::int16_t height : {std::int16_t{1}, std::int16_t{2}, std::int16_t{5}})
            cases.push_back({"odd size", Pixels(3, width, height, unsigned(width * height))});

    for (const Case& c : cases) {
        const Bytes expected =
            ReferenceHamFile(PixelsOf(c.image), c.image.width, c.image.height, c.image.width < c.image.height);
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.image.width) + " x " +
                         std::to_string(c.image.height) + ", threads " + std::to_string(threads));
            std::filesystem::remove(target_);
            UseThreads(threads);
            ASSERT_EQ(RunRows(c.image), resultOk);
            const int used = std::min<int>(threads, c.image.height);
            if (used > 1) {
                EXPECT_EQ(state.encoder.RingLength(), 2 * used + 2) << "the pass ran on workers";
            }
            // The census's workers and the wavefront's are the same threads.
            ExpectThreadsStartedOnce(used > 1 ? static_cast<std::size_t>(used) : 0);
            Finish();
            EXPECT_EQ(state.result, resultOk);
            EXPECT_EQ(FileBytes(target_), expected);
        }
    }
}

// Black rows (black is a seed candidate), then from row 5 on one gradient
// row after another: row 5 is the batch's first row that adds candidates,
// and the rows after it need just those.
HostImage GradientFromRow5(std::int16_t width, std::int16_t height) {
    HostImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int level : {x * 255 / (width - 1), 64, 200 - x / 2})
                image.bytes.push_back(std::uint8_t(y < 5 ? 0 : level));
    return image;
}

// After row 5 is taken again with its new candidates, the rest of its
// batch is tried again on the workers against the grown table and taken
// as tried: one row is taken again, not every row after it.
TEST_F(ThreadedExportTest, CensusTriesTheRestOfABatchAgainAfterALateCandidate) {
    const HostImage image = GradientFromRow5(260, 100);
    const Bytes expected = ReferenceHamFile(PixelsOf(image), 260, 100, false);
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        UseThreads(threads);
        ASSERT_EQ(RunRows(image), resultOk);
        if (threads == 1) {
            EXPECT_EQ(state.census.RowsTried(), 0) << "one thread takes the rows itself";
        } else {
            const int batchRows = 8 * threads;
            EXPECT_EQ(state.census.RowsTakenAgain(), 1);
            EXPECT_EQ(state.census.RowsRetried(), batchRows - 6);
            EXPECT_EQ(state.census.RowsTried(), 100);
        }
        ExpectThreadsStartedOnce(threads == 1 ? 0 : static_cast<std::size_t>(threads));
        Finish();
        EXPECT_EQ(FileBytes(target_), expected);
    }
}

// Late candidates: rows of one gradient, then noise (the census takes the
// first rows again, they all need the gradient's candidates, tries the
// rest on the workers and takes them as tried, and takes the late noisy
// rows again); and a noise row every 7 rows, so that every batch is tried
// again a few times and has rows taken again where that runs out.  The
// same file for any thread count.
TEST_F(ThreadedExportTest, CensusOnThreadsWithLateCandidatesWritesTheModelsBytes) {
    HostImage gradientThenNoise;
    gradientThenNoise.width = 260;
    gradientThenNoise.height = 120;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 260; ++x)
            for (int level : {x * 255 / 259, 64, 200 - x / 2}) gradientThenNoise.bytes.push_back(std::uint8_t(level));
    const pictures::Picture lastRows = pictures::Noise(260, 6, 12);
    std::copy(lastRows.rgb.begin(), lastRows.rgb.end(),
              gradientThenNoise.bytes.end() - static_cast<std::ptrdiff_t>(lastRows.rgb.size()));

    HostImage scatteredNoise = GradientFromRow5(300, 150);
    const pictures::Picture noise = pictures::Noise(300, 150, 21);
    for (int y = 3; y < 150; y += 7)
        std::copy_n(noise.rgb.begin() + 3 * 300 * y, 3 * 300, scatteredNoise.bytes.begin() + 3 * 300 * y);

    for (const HostImage* image : {&gradientThenNoise, &scatteredNoise}) {
        const Bytes expected = ReferenceHamFile(PixelsOf(*image), image->width, image->height, false);
        for (int threads : {2, 3, 5}) {
            SCOPED_TRACE(std::to_string(image->width) + " x " + std::to_string(image->height) + ", threads " +
                         std::to_string(threads));
            UseThreads(threads);
            ASSERT_EQ(RunRows(*image), resultOk);
            EXPECT_EQ(state.census.RowsTried(), image->height);
            EXPECT_GT(state.census.RowsTakenAgain(), 0);
            EXPECT_GT(state.census.RowsRetried(), 0);
            EXPECT_FALSE(state.census.Running());
            ExpectThreadsStartedOnce(static_cast<std::size_t>(threads));
            Finish();
            EXPECT_EQ(FileBytes(target_), expected);
        }
    }
}

// Abort at each call of the census, once batches have been tried again
// after late candidates and while the next batch is tried on the workers:
// the workers stop and are joined in that call, nothing is written, and
// the next export is whole.
TEST_F(ThreadedExportTest, AbortWhileBatchesAreTriedAgainStopsThere) {
    UseThreads(3);
    const HostImage image = GradientFromRow5(260, 100);
    for (int abortAtCall = 25; abortAtCall <= 60; abortAtCall += 5) {
        SCOPED_TRACE("abort at call " + std::to_string(abortAtCall));
        ExpectAbortStopsAt(image, abortAtCall, 2);
        EXPECT_EQ(state.census.RowsRetried(), abortAtCall > 48 ? 24 - 6 : 0);
    }
    ExpectWholeExport(image);
}

// Without a Threads entry the thread count comes from the processors the
// export may run on, not from those the machine has: under a mask of two
// the passes take two threads (one when other work takes a core of the
// two now), under a mask of one the host's thread alone; a picture of
// 320 x 256 stays on the host's thread, and so does one too narrow for a
// second row beside the first (under 512 columns).  Threads that would
// share a core spin only briefly before they sleep.
TEST_F(ThreadedExportTest, DefaultThreadsFollowTheAffinityMask) {
    AffinityMask mask;
    if (mask.Count() < 2) GTEST_SKIP() << "needs two processors";
    struct Case {
        int processors;
        std::int16_t width, height;
        int most;  // threads on idle processors
    } cases[] = {{2, 2048, 64, 2}, {1, 2048, 64, 1}, {2, 320, 256, 1}, {2, 511, 256, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        ASSERT_TRUE(mask.Narrow(c.processors));
        ASSERT_EQ(UsableCores(), c.processors);
        const HostImage image = Pixels(3, c.width, c.height, 4);
        StartOn(image);
        // Up to the first row of the encoding pass.
        while (state.result == resultOk && state.phase == ExportPhase::FirstPass && host_.DeliverRequestedRow()) {
            host_.Enter();
            ContinueExport(state);
        }
        ASSERT_EQ(state.phase, ExportPhase::SecondPass);
        // Other work on the machine may take cores from the default at any
        // moment, so only the bound is certain: never past the mask.
        const int threads = state.encoder.Running() ? (state.encoder.RingLength() - 2) / 2 : 1;
        EXPECT_GE(threads, 1);
        EXPECT_LE(threads, c.most) << "threads " << threads;
        // A thread that spins long holds its core: only passes whose busy
        // threads all fit the mask may (the encoding pass has the host's
        // thread beside its workers).
        constexpr std::chrono::microseconds kBrief{10};
        if (state.threads.count > c.processors) {
            EXPECT_LE(state.threads.censusSpin, kBrief);
        }
        if (state.threads.count + 1 > c.processors) {
            EXPECT_LE(state.threads.encodingSpin, kBrief);
        }
        while (state.result == resultOk && host_.DeliverRequestedRow()) {
            host_.Enter();
            ContinueExport(state);
        }
        Finish();
        EXPECT_EQ(state.result, resultOk);
    }
}

// The cores other work leaves free: runnable threads spread evenly over
// the machine's processors, at least one core left.
TEST(FreeCores, RunnableThreadsElsewhereTakeTheirShareOfTheMask) {
    struct Case {
        int usable, online, runnableOthers, free;
    } cases[] = {
        {15, 15, 0, 15}, {15, 15, 1, 14}, {15, 15, 15, 1}, {15, 15, 40, 1}, {2, 15, 0, 2},
        {2, 15, 7, 2},   {2, 15, 8, 1},   {2, 15, 15, 1},  {8, 16, 4, 6},   {4, 2, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeCoresOf(c.usable, c.online, c.runnableOthers), c.free)
            << "usable " << c.usable << ", online " << c.online << ", others " << c.runnableOthers;
}

// Abort answered in the middle of the encoding pass stops at that row:
// no more progress, no message, the workers gone, the old file as it was
// and no temporary file; the next export runs.
TEST_F(ThreadedExportTest, AbortInTheMiddleOfAThreadedPassStopsThere) {
    UseThreads(4);
    const HostImage image = Pixels(3, 200, 40, 5);
    struct Case {
        const char* pass;
        int abortAtCall;             // 1 = the first row of the census
        std::size_t threadsStarted;  // the census's 3 workers, then one more for the wavefront
    } cases[] = {{"census, row 21", 22, 3}, {"encoding, row 16", 40 + 17, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        ExpectAbortStopsAt(image, c.abortAtCall, c.threadsStarted);
    }
    ExpectWholeExport(image);
}

// A host that starts again in the middle of a threaded pass, without
// Finish: the running export is given back (workers first, then the
// error rows they read), and the new one writes the right file.
TEST_F(ThreadedExportTest, StartInTheMiddleOfAThreadedPassGivesItBack) {
    UseThreads(3);
    const HostImage first = Pixels(3, 180, 30, 7);
    StartOn(first);
    for (int call = 0; call < 30 + 12 && host_.DeliverRequestedRow(); ++call) {
        host_.Enter();
        ContinueExport(state);
    }
    ASSERT_TRUE(state.encoder.Running());
    const HostImage second = Pixels(3, 150, 20, 8);
    ASSERT_EQ(RunRows(second), resultOk);
    Finish();
    EXPECT_EQ(FileBytes(target_), ReferenceHamFile(PixelsOf(second), 150, 20, false));
    EXPECT_EQ(FilesInDirectory().size(), 1u);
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
            const auto messages = RowMessages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("Disk error"), std::string::npos);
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
            EXPECT_EQ(FileBytes(target_), kOldPicture);
            EXPECT_EQ(FilesInDirectory().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace ham4q::testing
