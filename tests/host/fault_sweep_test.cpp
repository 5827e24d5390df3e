// One whole export onto an existing file, with each allocation, lock, file
// open, write, flush, close and the final replacement failing in turn.
// Whatever fails, the module says so, gives back everything it held, and
// the old file is left byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "abi/selectors.h"
#include "common/file_contents.h"
#include "common/host_picture.h"
#include "common/temp_dir.h"
#include "host/export_host.h"
#include "host/loaded_module.h"
#include "win16/backends.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;
using win16::testing::Faults;

constexpr int kWidth = 40, kHeight = 12;

// Each export must get the same picture: the sweep takes its call counts from one run to number
// the faults of the others, and compares the last file with the first byte for byte.
ham4q::host::MemoryImage SmallPicture() { return ham4q::pictures::AsMemoryImage(ham4q::pictures::Noise(kWidth, kHeight, 7)); }

struct Outcome {
    ham4q::host::ExportReport report;
    std::string boxes;  // every box's text
};

class FaultSweep : public ::testing::Test {
  protected:
    // Export dereferences module_ without a check. A fatal failure here makes gtest skip the test
    // body, so no test runs without a module.
    void SetUp() override {
        std::string error;
        module_ = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        ASSERT_TRUE(module_) << error;
    }
    // Runs even when an ASSERT ends a test early. The faults and the Threads entry live outside
    // the fixture, so they would otherwise carry over into the next test; a null value removes the
    // entry.
    void TearDown() override {
        win16::testing::ClearFaults();
        WriteProfileString("HAM4Q", "Threads", nullptr);
        module_.reset();
    }
    void SweepEveryFault();

    // One export with --yes onto the target, with the given faults.
    Outcome Export(const Faults& faults) {
        std::ostringstream transcript;
        win16::NonInteractiveOptions options;
        options.yesToAll = true;
        options.transcript = &transcript;
        options.dialogActions = {win16::TypeText(edt1, target())};
        win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
        auto picture = SmallPicture();
        ham4q::host::HostWindow window;
        ham4q::host::ExportRequest request;
        request.documentName = target();
        // The counters and faults come last before RunExport, so that call n is counted from the
        // export's own start and nothing done to prepare the picture or the dialog uses up a
        // number.
        win16::testing::ResetCounters();
        win16::testing::SetFaults(faults);
        Outcome outcome{ham4q::host::RunExport(*module_, window, picture, request), {}};
        win16::testing::ClearFaults();
        // The backend was given a pointer to the local transcript, so it is taken down before that
        // stream goes out of scope.
        win16::SetUiBackend(nullptr);
        outcome.boxes = transcript.str();
        return outcome;
    }
    std::string target() const { return dir_ / "old.ham"; }

    TempDir dir_;
    std::unique_ptr<ham4q::host::LoadedModule> module_;
};

// Both tests share this body and differ only in the Threads entry. The EXPECT checks let the sweep
// go on after a mismatch, so one run shows each fault that misbehaves.
void FaultSweep::SweepEveryFault() {
    const std::string old = "the user's earlier picture";
    std::ofstream(target()) << old;
    ASSERT_TRUE(Export({}).report.completed);
    const std::string whole = FileText(target());
    // Read before the next Export, which resets the counters. These counts of a plain run bound
    // the sweep: if it made 3 writes, three exports follow, failing write 1, 2 and 3.
    const auto calls = win16::testing::GetCounters();

    struct Kind {
        const char* name;
        // A pointer to member lets one loop serve every kind: it names the field of Faults that
        // receives the number of the failing call.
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
        // With a count of zero the inner loop would not run at all, and the kind would pass
        // untested.
        EXPECT_GT(kind.calls, 0) << kind.name << " is never called";
        for (int n = 1; n <= kind.calls; ++n) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
            // The temporary stream is closed at the end of the statement, so the old text is on
            // file before the export starts.
            std::ofstream(target()) << old;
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
                // Lack of memory can show in two ways, as the module's result or as a dialog that
                // could not be made; either one will do here.
                EXPECT_TRUE(report.result == ham4q::errOutOfMemory || report.dialogOutOfMemory)
                    << report.result << " " << outcome.boxes;
            }
            // The module is still loaded at this point, so the export itself must have given these
            // back, not the unloading.
            EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
            EXPECT_EQ(win16::testing::LiveProcInstances(), 0u);
            EXPECT_EQ(win16::testing::LiveFiles(), 0u);
            EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
            EXPECT_EQ(FileText(target()), old);
            // The directory is not emptied between rounds, so a leftover file also fails the
            // rounds after it. Collecting names makes the failure message say which file it was.
            std::vector<std::string> others;
            for (const auto& entry : fs::directory_iterator(dir_.path()))
                if (entry.path() != target()) others.push_back(entry.path().filename().string());
            EXPECT_EQ(others, std::vector<std::string>{});
        }
    }
    // The check above accepts either form of memory failure; this one makes sure that the dialog
    // form came up at least once.
    EXPECT_GT(dialogTemplateFaults, 0) << "the Save dialog's template needs memory too";
    // The same loaded module is used again without a reload, so an equal file shows that the
    // failed runs left no state that changes its output.
    std::ofstream(target()) << old;
    ASSERT_TRUE(Export({}).report.completed) << "the module works again after the sweep";
    EXPECT_EQ(FileText(target()), whole);
    std::cout << "[ fault sweep ] " << injected << " faults injected, one at a time\n";
}

TEST_F(FaultSweep, EveryFaultIsReportedAndCostsNothing) { SweepEveryFault(); }

// The same with the encoding pass on three worker threads: a failed row
// write may be noticed a few rows later, with the same outcome.
TEST_F(FaultSweep, EveryFaultIsReportedAndCostsNothingOnThreads) {
    // Set before the sweep starts, so that the plain export that counts the calls runs under the
    // same setting as the exports with faults.
    WriteProfileString("HAM4Q", "Threads", "3");
    SweepEveryFault();
}

}  // namespace
