// One whole export onto an existing file, with each allocation, lock, file
// open, write, flush, close and the final replacement failing in turn, and
// then each C++ allocation of the whole run (host, platform layer, module
// and its worker threads).  Whatever fails, the export says so, gives back
// everything it held, and the old file is left byte for byte as it was;
// or, where the module can do without what failed (a worker thread), the
// file is the one a plain export writes.  Both modules, on one thread and
// on three.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "contract/selectors.h"
#include "common/failing_allocator.h"
#include "common/file_contents.h"
#include "common/host_picture.h"
#include "common/temp_dir.h"
#include "common/yes_to_all_ui.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;
using win16::testing::Faults;

constexpr int kWidth = 40, kHeight = 12;
const std::string kOld = "the user's earlier picture";

ham4q::host::MemoryImage SmallPicture() { return ham4q::pictures::AsMemoryImage(ham4q::pictures::Noise(kWidth, kHeight, 7)); }

struct Outcome {
    ham4q::host::ExportReport report;
    std::string boxes;  // every box's text
};

struct Sweep {
    const char* module;
    const char* threads;  // the [HAM4Q] Threads entry; null: none
};

void PrintTo(const Sweep& sweep, std::ostream* out) {
    *out << sweep.module << (sweep.threads ? " on threads" : "");
}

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
                EXPECT_NE(outcome.boxes.find("Disk error. Cannot continue."), std::string::npos)
                    << outcome.boxes;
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
    std::cout << "[ fault sweep ] " << allocations << " C++ allocations failed in turn: " << outOfMemory
              << " out of memory, " << doneWithout << " done without\n";
}

// On three worker threads a failed row write may be noticed a few rows
// later, with the same outcome.
INSTANTIATE_TEST_SUITE_P(Modules, FaultSweep,
                         ::testing::Values(Sweep{"HAM.4QE", nullptr}, Sweep{"HAM.4QE", "3"},
                                           Sweep{"HAMX.4QE", nullptr}, Sweep{"HAMX.4QE", "3"}),
                         [](const auto& sweep) {
                             std::string name = sweep.param.module[3] == 'X' ? "Quality" : "Classic";
                             return name + (sweep.param.threads ? "OnThreads" : "");
                         });

}  // namespace
