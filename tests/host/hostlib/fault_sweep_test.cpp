// One whole export onto an existing file, with each allocation, lock, file
// open, write, flush, close and the final replacement failing in turn, and
// then each C++ allocation of the whole run (host, platform layer, module
// and its worker threads).  Whatever fails, the export says so, gives back
// everything it held, and the old file is left byte for byte as it was;
// or, where the module can do without what failed (a worker thread), the
// file is the one a plain export writes.  Both modules, on one thread and
// on three.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/failing_allocator.h"
#include "common/file_contents.h"
#include "common/host_picture.h"
#include "common/scoped_variable.h"
#include "common/temp_dir.h"
#include "common/yes_to_all_ui.h"
#include "contract/selectors.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/screen_scaler.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;
using win16::testing::Faults;

constexpr int kWidth = 40, kHeight = 12;
const std::string kOld = "the user's earlier picture";

ham4q::imaging::MemoryImage SmallPicture() {
    return ham4q::pictures::AsMemoryImage(ham4q::pictures::Noise(kWidth, kHeight, 7));
}

struct Outcome {
    ham4q::host::ExportReport report;
    std::string boxes;  // every box's text
};

struct Sweep {
    const char* module;
    const char* threads;  // the [HAM4Q] Threads entry; null: none
};

void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.module << (sweep.threads ? " on threads" : ""); }

class FaultSweep : public ::testing::TestWithParam<Sweep> {
  protected:
    void SetUp() override {
        std::string error;
        module_ = ham4q::host::LoadedModule::Load(std::string(HAM4Q_BUILD_DIR "/") + GetParam().module, error);
        ASSERT_TRUE(module_) << error;
        WriteProfileString("HAM4Q", "Threads", GetParam().threads);
    }
    void TearDown() override {
        ham4q::testing::StopCountingAllocations();
        win16::testing::ClearFaults();
        WriteProfileString("HAM4Q", "Threads", nullptr);
        module_.reset();
    }

    // One export with --yes onto the target, with the given faults, and
    // with the n-th C++ allocation failing (0: counting only).
    Outcome Export(const Faults& faults, long failAllocation = -1) {
        const ham4q::testing::YesToAllUi ui(target());
        auto picture = SmallPicture();
        ham4q::host::HostWindow window;
        ham4q::host::ExportRequest request;
        request.documentName = target();
        win16::testing::ResetCounters();
        win16::testing::SetFaults(faults);
        Outcome outcome;
        if (failAllocation >= 0) ham4q::testing::FailAllocation(failAllocation);
        outcome.report = ham4q::host::RunExport(*module_, window, picture, request);
        allocations_ = ham4q::testing::StopCountingAllocations();
        win16::testing::ClearFaults();
        outcome.boxes = ui.Boxes();
        return outcome;
    }
    std::string target() const { return dir_ / "old.ham"; }

    // The target holds `expected`, nothing else is in the directory and
    // nothing is held.
    void ExpectOnlyTarget(const std::string& expected) {
        EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
        EXPECT_EQ(win16::testing::LiveProcInstances(), 0u);
        EXPECT_EQ(win16::testing::LiveFiles(), 0u);
        EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
        EXPECT_EQ(FileText(target()), expected);
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path() != target()) others.push_back(entry.path().filename().string());
        EXPECT_EQ(others, std::vector<std::string>{});
    }

    // The file a plain export writes.
    std::string WholeFile() {
        std::ofstream(target()) << kOld;
        EXPECT_TRUE(Export({}).report.completed);
        return FileText(target());
    }

    TempDir dir_;
    std::unique_ptr<ham4q::host::LoadedModule> module_;
    long allocations_ = 0;
};

TEST_P(FaultSweep, EveryPlatformFaultIsReportedAndCostsNothing) {
    const std::string whole = WholeFile();
    const auto calls = win16::testing::GetCounters();

    struct Kind {
        const char* name;
        int Faults::*counter;
        int calls;
        bool fileFault;  // reported as a disk error
    } kinds[] = {
        {"allocation", &Faults::failGlobalAlloc, calls.globalAlloc, false},
        {"lock", &Faults::failGlobalLock, calls.globalLock, false},
        {"file open", &Faults::failOpenFile, calls.openFile, true},
        {"write", &Faults::shortWrite, calls.lwrite, true},
        {"flush", &Faults::failCommit, calls.lcommit, true},
        {"close", &Faults::failClose, calls.lclose, true},
        {"replace", &Faults::failReplace, calls.replace, true},
    };
    int injected = 0;
    int dialogTemplateFaults = 0;
    for (const auto& kind : kinds) {
        EXPECT_GT(kind.calls, 0) << kind.name << " is never called";
        for (int n = 1; n <= kind.calls; ++n) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
            std::ofstream(target()) << kOld;
            Faults faults;
            faults.*kind.counter = n;
            Outcome outcome = Export(faults);
            ++injected;
            const auto& report = outcome.report;
            dialogTemplateFaults += report.dialogOutOfMemory ? 1 : 0;
            EXPECT_FALSE(report.completed);
            if (kind.fileFault) {
                EXPECT_EQ(report.result, ham4q::resultReported);
                EXPECT_NE(outcome.boxes.find("Disk error. Cannot continue."), std::string::npos) << outcome.boxes;
            } else {
                EXPECT_TRUE(report.result == ham4q::errOutOfMemory || report.dialogOutOfMemory)
                    << report.result << " " << outcome.boxes;
            }
            ExpectOnlyTarget(kOld);
        }
    }
    EXPECT_GT(dialogTemplateFaults, 0) << "the Save dialog's template needs memory too";
    std::ofstream(target()) << kOld;
    ASSERT_TRUE(Export({}).report.completed) << "the module works again after the sweep";
    EXPECT_EQ(FileText(target()), whole);
    std::cout << "[ fault sweep ] " << injected << " faults injected, one at a time\n";
}

TEST_P(FaultSweep, EveryCppAllocationFailureIsOutOfMemoryAndCostsNothing) {
    const std::string whole = WholeFile();
    std::ofstream(target()) << kOld;
    ASSERT_TRUE(Export({}, 0).report.completed);
    const long allocations = allocations_;
    ASSERT_GT(allocations, 0);
    int outOfMemory = 0, doneWithout = 0;
    // Worker threads may allocate in another order from run to run, and
    // the count with them; a few more than counted are tried.
    for (long n = 1; n <= allocations + 8; ++n) {
        SCOPED_TRACE("C++ allocation " + std::to_string(n) + " of " + std::to_string(allocations));
        std::ofstream(target()) << kOld;
        const Outcome outcome = Export({}, n);
        const auto& report = outcome.report;
        if (!ham4q::testing::FaultInjected()) {
            // Past this run's allocations: nothing failed, and nothing is counted.
            EXPECT_TRUE(report.completed);
            ExpectOnlyTarget(whole);
            continue;
        }
        if (report.completed) {
            // What failed had a way round it, to the same file.
            ++doneWithout;
            ExpectOnlyTarget(whole);
            continue;
        }
        ++outOfMemory;
        EXPECT_TRUE(report.result == ham4q::errOutOfMemory || report.dialogOutOfMemory)
            << report.result << " " << outcome.boxes;
        ExpectOnlyTarget(kOld);
        if (HasFailure()) break;  // one report is enough
    }
    EXPECT_GT(outOfMemory, 0);
    std::ofstream(target()) << kOld;
    ASSERT_TRUE(Export({}).report.completed) << "the module works again after the sweep";
    EXPECT_EQ(FileText(target()), whole);
    std::cout << "[ fault sweep ] " << outOfMemory + doneWithout << " of " << allocations
              << " C++ allocations failed in turn: " << outOfMemory << " out of memory, " << doneWithout
              << " done without\n";
}

// On three worker threads a failed row write may be noticed a few rows
// later, with the same outcome.
INSTANTIATE_TEST_SUITE_P(Modules, FaultSweep,
                         ::testing::Values(Sweep{"HAM.4QE", nullptr}, Sweep{"HAM.4QE", "3"}, Sweep{"HAMX.4QE", nullptr},
                                           Sweep{"HAMX.4QE", "3"}),
                         [](const auto& sweep) {
                             std::string name = sweep.param.module[3] == 'X' ? "Quality" : "Classic";
                             return name + (sweep.param.threads ? "OnThreads" : "");
                         });

// Reading a picture, with the n-th malloc (libpng, libjpeg, giflib and the
// C library's own) or C++ allocation failing in turn: the picture as
// without the fault, or out of memory; never a damaged file.  Each
// format is read by the readers in this process.
struct ReaderCase {
    const char* extension;
    ham4q::testing::Fault fault;
    const char* faultName;
};

// Named by what it is, so that the tests' names are the same in every build.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.extension << ", failing " << c.faultName; }

std::string MakeFixture(const TempDir& dir, const std::string& extension) {
    const std::string png = dir / "base.png", out = dir / ("p." + extension);
    const std::string command =
        "convert-im6.q16 -size 40x12 gradient:red-blue -fill yellow -draw 'rectangle 3,2 20,9' " + png + " && " +
        (extension == "png" || extension == "jpg" || extension == "gif" || extension == "bmp" || extension == "tga" ||
                 extension == "psd" || extension == "ppm"
             ? "convert-im6.q16 " + png + " " + out
             : "vips copy " + png + " " + out);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// The picture's rows, or why there is none.
struct Read {
    ham4q::imaging::OpenFailure failure;
    std::string error;
    std::vector<std::uint8_t> pixels;
};

Read ReadAll(ham4q::imaging::OpenedImage opened) {
    Read read{opened.failure, opened.error, {}};
    if (!opened.image) return read;
    const auto& format = opened.image->Format();
    std::vector<std::uint8_t> row(format.RowBytes());
    for (int y = 0; y < format.height; ++y) {
        opened.image->ReadRow(y, row);
        read.pixels.insert(read.pixels.end(), row.begin(), row.end());
    }
    return read;
}

class ReaderFaultSweep : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderFaultSweep, EveryFailureIsOutOfMemoryOrThePicture) {
    if (!ham4q::testing::MallocIsReplaced() && GetParam().fault != ham4q::testing::Fault::CppAllocation)
        GTEST_SKIP() << "a sanitizer keeps its own malloc";
    TempDir dir;
    const std::string path = MakeFixture(dir, GetParam().extension);
    const Read plain = ReadAll(ham4q::imaging::OpenImage(path));
    ASSERT_FALSE(plain.pixels.empty()) << plain.error;
    int injected = 0, outOfMemory = 0;
    for (long n = 1;; ++n) {
        ham4q::testing::InjectFault(GetParam().fault, n);
        ham4q::imaging::OpenedImage opened = ham4q::imaging::OpenImage(path);
        ham4q::testing::StopInjecting();
        const bool failed = ham4q::testing::FaultInjected();
        const Read read = ReadAll(std::move(opened));
        if (!failed) break;  // past the reading's calls
        ++injected;
        if (read.pixels.empty()) {
            ++outOfMemory;
            EXPECT_EQ(read.failure, ham4q::imaging::OpenFailure::OutOfMemory)
                << GetParam().faultName << " " << n << ": expected out of memory, got \"" << read.error << "\"";
        } else {
            EXPECT_EQ(read.pixels, plain.pixels) << GetParam().faultName << " " << n << ": another picture";
        }
        if (HasFailure()) break;  // one report is enough
    }
    EXPECT_GT(injected, 0);
    std::cout << "[ fault sweep ] ." << GetParam().extension << ": " << injected << " " << GetParam().faultName
              << " failed in turn, " << outOfMemory << " out of memory\n";
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderFaultSweep,
                         ::testing::Values(ReaderCase{"png", ham4q::testing::Fault::Malloc, "mallocs"},
                                           ReaderCase{"jpg", ham4q::testing::Fault::Malloc, "mallocs"},
                                           ReaderCase{"gif", ham4q::testing::Fault::Malloc, "mallocs"},
                                           ReaderCase{"png", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"jpg", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"gif", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"bmp", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"tga", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"psd", ham4q::testing::Fault::CppAllocation, "C++ allocations"},
                                           ReaderCase{"ppm", ham4q::testing::Fault::CppAllocation, "C++ allocations"}),
                         [](const auto& sweepCase) {
                             return std::string(sweepCase.param.extension) +
                                    (sweepCase.param.fault == ham4q::testing::Fault::Malloc ? "Malloc"
                                                                                            : "CppAllocation");
                         });

// The same in libvips's decode helper, through ham4q_failing_malloc: the
// n-th malloc or thread creation of the helper fails, for n growing by
// about a tenth each run (a helper makes thousands of calls).  Each
// injected run gives the picture or out of memory, and leaves nothing in
// the helper's TMPDIR.
struct HelperCase {
    const char* extension;
    const char* kind;  // HAM4Q_FAIL_KIND
    bool screen;       // --mode pal's path
};

void PrintTo(const HelperCase& c, std::ostream* out) {
    *out << c.extension << ", failing " << c.kind << (c.screen ? ", for a screen" : "");
}

class HelperFaultSweep : public ::testing::TestWithParam<HelperCase> {};

using Variable = ham4q::testing::ScopedVariable;

TEST_P(HelperFaultSweep, EveryFailureIsOutOfMemoryOrThePicture) {
    if (!ham4q::testing::MallocIsReplaced()) GTEST_SKIP() << "a sanitizer keeps its own malloc";
    const HelperCase& c = GetParam();
    TempDir dir, temporary;
    const std::string path = MakeFixture(dir, c.extension), report = dir / "injected";
    auto read = [&] {
        return ReadAll(c.screen ? ham4q::imaging::OpenForScreen(
                                      path, {320, 256, 44.0 / 52, ham4q::imaging::ScreenFit::Pad}, {}, {})
                                : ham4q::imaging::OpenImage(path));
    };
    const Read plain = read();
    ASSERT_FALSE(plain.pixels.empty()) << plain.error;
    const Variable tmpdir("TMPDIR", temporary.path().string());
    const Variable preload("LD_PRELOAD", HAM4Q_BUILD_DIR "/tests/common/libham4q_failing_malloc.so");
    const Variable program("HAM4Q_FAIL_PROGRAM", "ham4q-decode");
    const Variable kind("HAM4Q_FAIL_KIND", c.kind);
    const Variable reported("HAM4Q_FAIL_REPORT", report);
    int injected = 0, outOfMemory = 0;
    for (long n = 1;; n += std::max(1L, n / 10)) {
        fs::remove(report);
        const Variable at("HAM4Q_FAIL_AT", std::to_string(n));
        const Read result = read();
        EXPECT_TRUE(fs::is_empty(temporary.path())) << c.kind << " " << n << ": left in TMPDIR";
        if (!fs::exists(report)) {
            EXPECT_EQ(result.pixels, plain.pixels) << c.kind << " " << n << ": nothing failed, yet " << result.error;
            break;  // past the helper's calls
        }
        ++injected;
        if (result.pixels.empty()) {
            ++outOfMemory;
            EXPECT_EQ(result.failure, ham4q::imaging::OpenFailure::OutOfMemory)
                << c.kind << " " << n << ": expected out of memory, got \"" << result.error << "\"";
        } else {
            EXPECT_EQ(result.pixels, plain.pixels) << c.kind << " " << n << ": another picture";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(injected, 0);
    std::cout << "[ fault sweep ] ." << c.extension << (c.screen ? " to a screen" : "") << ": " << injected
              << " runs with a failed " << c.kind << ", " << outOfMemory << " out of memory\n";
}

INSTANTIATE_TEST_SUITE_P(Formats, HelperFaultSweep,
                         ::testing::Values(HelperCase{"webp", "malloc", false}, HelperCase{"tif", "malloc", false},
                                           HelperCase{"heic", "malloc", false}, HelperCase{"jxl", "malloc", false},
                                           HelperCase{"jp2", "malloc", false}, HelperCase{"png", "malloc", true},
                                           HelperCase{"webp", "thread", false}, HelperCase{"heic", "thread", false},
                                           HelperCase{"jxl", "thread", false}, HelperCase{"jpg", "thread", true}),
                         [](const auto& sweepCase) {
                             return std::string(sweepCase.param.extension) + (sweepCase.param.screen ? "Screen" : "") +
                                    (sweepCase.param.kind[0] == 'm' ? "Malloc" : "Thread");
                         });

}  // namespace
