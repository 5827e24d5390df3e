// A whole export whose file system refuses bytes part way: the platform
// holds the rows and gives them to the system in large pieces, so the
// failure comes back from a later row's write or from the final flush.
// Either way the export ends as a failed write always did: the disk error
// box, a failed result, the old file untouched, no temporary file, and the
// system's reason kept for the host.  The limit on the size of a file a
// process may write (RLIMIT_FSIZE) makes the system's write fail for real.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/file_contents.h"
#include "common/host_picture.h"
#include "common/temp_dir.h"
#include "common/yes_to_all_ui.h"
#include "contract/selectors.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "win16/file_error.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;

// 640 x 400: rows of 480 bytes, 192,168 bytes in all, three pieces.
constexpr int kWidth = 640, kHeight = 400;
constexpr std::uintmax_t kFileBytes = 168 + 480u * kHeight;

ham4q::imaging::MemoryImage Picture() {
    return ham4q::pictures::AsMemoryImage(ham4q::pictures::Noise(kWidth, kHeight, 7));
}

// Files may grow to `bytes` while it lives; a write past that fails with
// EFBIG instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    sighandler_t oldSignal_;
};

struct Outcome {
    ham4q::host::ExportReport report;
    std::string boxes;
    std::optional<win16::FileError> fileError;
};

class BufferedWriteFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        module_ = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        ASSERT_TRUE(module_) << error;
    }
    Outcome Export(std::optional<rlim_t> limit) {
        const ham4q::testing::YesToAllUi ui(target());
        auto picture = Picture();
        ham4q::host::HostWindow window;
        ham4q::host::ExportRequest request;
        request.documentName = target();
        win16::TakeLastFileError();
        Outcome outcome;
        {
            std::optional<FileSizeLimit> limited;
            if (limit) limited.emplace(*limit);
            outcome.report = ham4q::host::RunExport(*module_, window, picture, request);
        }
        outcome.fileError = win16::TakeLastFileError();
        outcome.boxes = ui.Boxes();
        return outcome;
    }
    std::string target() const { return dir_ / "old.ham"; }
    std::vector<std::string> OtherFiles() const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path() != target()) others.push_back(entry.path().filename().string());
        return others;
    }

    TempDir dir_;
    std::unique_ptr<ham4q::host::LoadedModule> module_;
};

TEST_F(BufferedWriteFailure, EndsLikeAFailedWriteWhereverItSurfaces) {
    ASSERT_TRUE(Export(std::nullopt).report.completed);
    ASSERT_EQ(fs::file_size(target()), kFileBytes);
    const std::string old = "the user's earlier picture";
    struct Case {
        const char* where;
        rlim_t limit;
    } cases[] = {
        {"in the first piece, at a row's write", 1000},
        {"in the second piece, at a row's write", 70000},
        {"in the last piece, at the final flush", kFileBytes - 100},
    };
    // One thread, and the encoding pass on workers whose rows are
    // written a few calls after they were delivered.
    for (const char* threads : {"1", "4"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) + ", threads " + threads);
            WriteProfileString("HAM4Q", "Threads", threads);
            std::ofstream(target()) << old;
            Outcome outcome = Export(c.limit);
            WriteProfileString("HAM4Q", "Threads", nullptr);
            EXPECT_FALSE(outcome.report.completed);
            EXPECT_EQ(outcome.report.result, ham4q::resultReported);
            EXPECT_NE(outcome.boxes.find("Disk error. Cannot continue."), std::string::npos) << outcome.boxes;
            EXPECT_EQ(outcome.boxes.find("Disk error"), outcome.boxes.rfind("Disk error")) << "told once";
            ASSERT_TRUE(outcome.fileError);
            EXPECT_EQ(outcome.fileError->path, target());
            EXPECT_EQ(outcome.fileError->reason, std::strerror(EFBIG));
            EXPECT_EQ(FileText(target()), old);
            EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
            EXPECT_EQ(win16::testing::LiveFiles(), 0u);
            EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
            EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        }
    }
}

}  // namespace
