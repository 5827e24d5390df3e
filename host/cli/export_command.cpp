#include "host/cli/export_command.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <span>

#include "contract/module_settings.h"
#include "contract/selectors.h"
#include "host/cli/exit_status.h"
#include "host/cli/export_outcome.h"
#include "host/cli/export_ui.h"
#include "host/cli/interrupt.h"
#include "host/cli/output_names.h"
#include "host/cli/progress_bar.h"
#include "host/cli/standard_input.h"
#include "host/cli/thread_setting.h"
#include "host/hostlib/export_host.h"
#include "host/imaging/image_reader.h"
#include "win16/file_error.h"

namespace ham4q::cli {

namespace {

constexpr std::size_t kLongestDocumentName = 255;

// The quality module's controls in its save dialog.
constexpr int kHam8Box = idcHam8;
constexpr int kCompressBox = idcCompress;
constexpr int kQualityList = idcQuality;
constexpr int kDitherList = idcDither;
constexpr int kDisplayList = idcDisplay;
constexpr int kAgaEntry = 1;
constexpr int kScreenList = idcScreen;

// One input of the run: where its picture is read from and the file it is
// to become.
struct Job {
    std::string input;   // as given, for messages
    std::string source;  // the file the picture is read from
    std::string output;  // absolute
};

// The module proposes its output name from the document's name; a name
// too long for the block is passed as its last component.  The command
// types the whole output path into the dialog anyway.
std::string DocumentName(const std::string& input) {
    if (input.size() <= kLongestDocumentName) return input;
    return std::filesystem::path(input).filename().string();
}

std::vector<win16::UserAction> DialogPresets(const Job& job, const ExportArguments& arguments) {
    std::vector<win16::UserAction> presets;
    presets.push_back(win16::TypeText(edt1, job.output));
    if (arguments.interlace) presets.push_back(win16::SetCheck(chx1, *arguments.interlace));
    const ScreenMode* mode = arguments.screen ? arguments.screen->mode : nullptr;
    if (mode && !arguments.interlace) presets.push_back(win16::SetCheck(chx1, mode->Interlaced()));
    // The quality module's controls, entered as a user would.
    if (arguments.encoder) {
        presets.push_back(win16::SelectItem(kQualityList, *arguments.encoder));
        presets.push_back(win16::SetCheck(kHam8Box, arguments.ham8));
        if (arguments.dither) presets.push_back(win16::SelectItem(kDitherList, *arguments.dither));
        if (arguments.strength) presets.push_back(win16::SelectItem(idcStrength, *arguments.strength));
        presets.push_back(win16::SetCheck(kCompressBox, arguments.compress));
        presets.push_back(win16::SelectItem(kDisplayList, arguments.ham8 ? kAgaEntry : arguments.display.value_or(0)));
        if (mode) presets.push_back(win16::SelectItem(kScreenList, ScreenListEntry(*mode)));
    }
    return presets;
}

// Why an export stopped, on one line, even when --quiet.
void ExplainStop(const Job& job, const ExportUi& ui) {
    if (ui.overwriteRefused()) {
        // The dialog asks about the name as typed; the module then gives
        // it its own extension, so --yes may write another file.
        const std::string chosen = ui.chosenPath(), written = WrittenName(chosen);
        if (written == chosen)
            std::cerr << "ham4q: " << chosen << " exists; --yes replaces it\n";
        else
            std::cerr << "ham4q: " << chosen << " exists; --yes writes " << written << " instead and leaves "
                      << chosen << " as it is\n";
    } else if (ui.fileErrorTold()) {
        // Said before the module's box.
    } else if (auto failure = win16::TakeLastFileError()) {
        std::cerr << "ham4q: " << failure->path << ": " << failure->reason << "\n";
    } else if (!ui.lastMessage().empty()) {
        std::cerr << "ham4q: " << job.input << ": export stopped: " << ui.lastMessage() << "\n";
    } else {
        std::cerr << "ham4q: " << job.input << ": export stopped\n";
    }
}

bool IsLargerThanAnyScreen(const host::ImageFormat& format) {
    int widest = 0, tallest = 0;
    for (const auto& mode : kScreenModes) {
        widest = std::max<int>(widest, mode.width);
        tallest = std::max<int>(tallest, mode.height);
    }
    return format.width > widest || format.height > tallest;
}

// The picture scaled to the chosen screen, the scaling shown as a step of
// its own.
host::OpenedImage OpenScaled(const Job& job, const ScreenChoice& screen, const host::ImageLimits& limits,
                             bool showProgress) {
    ProgressBar bar(job.input + " (scaling)");
    auto progress = [&](int done, int total) {
        if (showProgress) bar.Update(done, total);
    };
    return host::OpenForScreen(job.source, screen.Target(), limits, progress);
}

// One input, start to end, with the module already loaded.
int ExportOne(const host::LoadedModule& module, const Job& job, const ExportArguments& arguments,
              bool showProgress) {
    host::OpenedImage opened = arguments.screen ? OpenScaled(job, *arguments.screen, arguments.limits, showProgress)
                                                : host::OpenImage(job.source, arguments.limits);
    if (!opened.image) {
        std::cerr << "ham4q: " << job.input << ": " << opened.error << "\n";
        return opened.failure == host::OpenFailure::OutOfMemory ? kOutOfMemory : kUsageOrInput;
    }
    auto& image = opened.image;
    if (!arguments.screen && !arguments.quiet && IsLargerThanAnyScreen(image->Format()))
        std::cerr << "ham4q: " << job.input << " is " << image->Format().width << " x " << image->Format().height
                  << ", larger than any Amiga screen; --mode scales it to one ('ham4q modes' lists them)\n";
    if (auto problem = OutputNameProblem(job.output)) {
        std::cerr << "ham4q: " << job.output << ": " << *problem << "\n";
        return kUsageOrInput;
    }
    const bool terminal = isatty(STDIN_FILENO) != 0 && job.source == job.input;
    auto ui = std::make_shared<ExportUi>(
        ExportUiOptions{terminal, arguments.yes, arguments.quiet, DialogPresets(job, arguments),
                        arguments.screen ? job.input + ": " + SizeWarningReason(*arguments.screen) : std::string()});
    win16::SetUiBackend(ui);
    host::HostWindow window;
    ProgressBar bar(job.input);
    host::ExportRequest request;
    request.documentName = DocumentName(job.source == job.input ? job.input : job.output);
    request.abortRequested = [] { return Interrupted(); };
    if (showProgress) request.progress = [&bar](std::int32_t done, std::int32_t total) { bar.Update(done, total); };

    win16::TakeLastFileError();
    host::ExportReport report = host::RunExport(module, window, *image, request);
    bar.Finish();
    win16::SetUiBackend(nullptr);
    const int status = ExportStatus(report, InterruptSignal());
    if (!report.inputError.empty() && !Interrupted()) {
        // The input was found damaged part way; the export stopped before
        // its file was finished, so nothing was written.
        win16::TakeLastFileError();
        std::cerr << "ham4q: " << job.input << ": " << report.inputError << "\n";
        return kUsageOrInput;
    }
    if (!report.protocolError.empty()) std::cerr << "ham4q: " << job.input << ": " << report.protocolError << "\n";
    switch (status) {
        case kDone:
            // A signal after the last row does not undo the file: the
            // export is done.  Said also when --quiet, as a stop is.
            if (Interrupted())
                std::cerr << "ham4q: " << job.input << " -> " << ui->chosenPath()
                          << "; the signal came after it was written\n";
            else if (!arguments.quiet)
                std::cerr << "ham4q: " << job.input << " -> " << ui->chosenPath() << "\n";
            break;
        case kCannotConvert:
            std::cerr << "ham4q: " << job.input << ": the module cannot convert this image\n";
            break;
        case kOutOfMemory:
            std::cerr << "ham4q: " << job.input << ": not enough memory"
                      << (report.dialogOutOfMemory ? " for the Save dialog" : "") << "\n";
            break;
        case kStopped:
            ExplainStop(job, *ui);
            break;
        default:  // a signal
            std::cerr << "ham4q: " << job.input << ": interrupted; nothing was written\n";
            break;
    }
    return status;
}

// ExportOne, with memory the command cannot have for the input ending
// its export with status 4: the export host has finished the module's
// export by then, so nothing is left behind.
int ExportOneOrOutOfMemory(const host::LoadedModule& module, const Job& job, const ExportArguments& arguments,
                           bool showProgress) {
    try {
        return ExportOne(module, job, arguments, showProgress);
    } catch (const std::bad_alloc&) {
        win16::SetUiBackend(nullptr);
        std::cerr << "ham4q: " << job.input << ": not enough memory\n";
        return kOutOfMemory;
    }
}

// The inputs a signal left undone before their exports began, named as a
// stopped export is, even when --quiet: the status alone would not say
// which files were not written.
void ExplainUndone(std::span<const Job> undone) {
    if (undone.empty()) return;
    std::cerr << "ham4q: " << undone.front().input;
    if (undone.size() > 1) std::cerr << " and " << undone.size() - 1 << " more";
    std::cerr << ": interrupted; nothing was written\n";
}

void PrintSummary(const ExportArguments& arguments, std::size_t exported) {
    if (arguments.inputs.size() > 1 && !arguments.quiet)
        std::cerr << "ham4q: " << exported << " of " << arguments.inputs.size() << " exported\n";
}

int ExportInOrder(const host::LoadedModule& module, const std::vector<Job>& jobs,
                  const ExportArguments& arguments) {
    int status = kDone;
    std::size_t exported = 0;
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO);
    for (std::size_t next = 0; next < jobs.size(); ++next) {
        // A signal ends the run with its status when it leaves an input
        // undone; one after the last file was written leaves nothing.
        if (Interrupted()) {
            ExplainUndone(std::span(jobs).subspan(next));
            status = Worst(status, InterruptedStatus());
            break;
        }
        const Job& job = jobs[next];
        const int result = ExportOneOrOutOfMemory(module, job, arguments, showProgress);
        if (result == kDone) ++exported;
        status = Worst(status, result);
    }
    PrintSummary(arguments, exported);
    return status;
}

// Each export in a process of its own: the module has one export state
// per load.  At most `jobs` run at once.  Every signal to this process is
// passed on to the running exports by the handler, whenever it comes; an
// export whose parent is gone stops as on SIGTERM.  As when they run one
// after another, the run ends with the signal's status when an export was
// cut short or an input left undone.
int ExportInParallel(const std::string& modulePath, const std::vector<Job>& jobs,
                     const ExportArguments& arguments) {
    std::map<pid_t, std::string> running;
    int status = kDone;
    std::size_t exported = 0;
    const pid_t parent = getpid();
    auto reap = [&] {
        // Which child ended, without reaping it yet: until it is reaped its
        // number cannot go to another process, so the handler may still
        // signal it.  An interrupted wait is tried again: the handler has
        // already passed the signal on.
        siginfo_t ended{};
        if (waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0) {
            if (errno == ECHILD) running.clear();  // none left to wait for
            return;
        }
        SignalsHeld held;
        StopPassingSignalsTo(ended.si_pid);
        int wstatus = 0;
        if (waitpid(ended.si_pid, &wstatus, 0) != ended.si_pid) return;
        int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        if (code == kDone) ++exported;
        status = Worst(status, code);
        running.erase(ended.si_pid);
    };
    for (std::size_t next = 0; next < jobs.size(); ++next) {
        const Job& job = jobs[next];
        while (!Interrupted() && static_cast<int>(running.size()) >= arguments.jobs) reap();
        SignalsHeld held;
        if (Interrupted()) {
            ExplainUndone(std::span(jobs).subspan(next));
            status = Worst(status, InterruptedStatus());
            break;
        }
        std::cerr.flush();
        std::fflush(nullptr);
        // From this (the main) thread: the parent-death signal is tied to
        // the thread that forks.
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("ham4q: fork");
            status = Worst(status, kOutOfMemory);
            break;
        }
        if (pid == 0) {
            StopPassingSignals();
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The parent may have ended before the signal was asked for.
            if (getppid() != parent) std::_Exit(128 + SIGTERM);
            held.Release();
            std::string error;
            bool outOfMemory = false;
            auto module = host::LoadedModule::Load(modulePath, error, &outOfMemory);
            int code = outOfMemory ? kOutOfMemory : kUsageOrInput;
            if (module)
                code = ExportOneOrOutOfMemory(*module, job, arguments, false);
            else
                std::cerr << "ham4q: " << error << "\n";
            module.reset();
            std::cerr.flush();
            std::fflush(nullptr);
            std::_Exit(code);
        }
        PassSignalsTo(pid);
        running[pid] = job.input;
    }
    while (!running.empty()) reap();
    PrintSummary(arguments, exported);
    return status;
}

// Every input's job, or a status of 2 when names are wrong before any
// export has started.
std::optional<std::vector<Job>> PlanJobs(const ExportArguments& arguments) {
    std::vector<Job> jobs;
    std::vector<PlannedExport> plan;
    if (arguments.output == "-") {
        std::cerr << "ham4q: -o -: standard output is not supported; give a file name\n";
        return std::nullopt;
    }
    for (const auto& input : arguments.inputs) {
        Job job{input, input, {}};
        std::string name = arguments.output ? OutputOption(*arguments.output) : DefaultOutputName(input);
        std::string error;
        auto absolute = AbsolutePath(name, error);
        if (!absolute) {
            std::cerr << "ham4q: " << name << ": " << error << "\n";
            return std::nullopt;
        }
        job.output = *absolute;
        if (input == "-") {
            auto file = StandardInputAsFile(error);
            if (!file) {
                std::cerr << "ham4q: standard input: " << error << "\n";
                return std::nullopt;
            }
            job.source = *file;
        }
        plan.push_back({input, job.output});
        jobs.push_back(std::move(job));
    }
    if (auto collision = FindCollision(plan)) {
        std::cerr << "ham4q: " << *collision << "; nothing was exported\n";
        return std::nullopt;
    }
    if (auto overwrite = FindInputAsOutput(plan)) {
        std::cerr << "ham4q: " << *overwrite << "; nothing was exported\n";
        return std::nullopt;
    }
    return jobs;
}

int RunExports(const std::string& modulePath, const ExportArguments& arguments) {
    InstallInterruptHandler();
    auto jobs = PlanJobs(arguments);
    if (!jobs) return Interrupted() ? InterruptedStatus() : kUsageOrInput;
    bool parallel = arguments.jobs > 1 && jobs->size() > 1;
    if (parallel && isatty(STDIN_FILENO) && !arguments.yes) {
        // Questions from several exports at once would share one terminal.
        std::cerr << "ham4q: --jobs without --yes on a terminal: exporting one at a time so that "
                     "each question is asked in turn\n";
        parallel = false;
    }
    const int running = parallel ? std::min(arguments.jobs, static_cast<int>(jobs->size())) : 1;
    ApplyThreadSetting(arguments.threads, running);
    if (parallel) return ExportInParallel(modulePath, *jobs, arguments);
    std::string error;
    bool outOfMemory = false;
    auto module = host::LoadedModule::Load(modulePath, error, &outOfMemory);
    if (!module) {
        std::cerr << "ham4q: " << error << "\n";
        return outOfMemory ? kOutOfMemory : kUsageOrInput;
    }
    return ExportInOrder(*module, *jobs, arguments);
}

}  // namespace

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments) {
    try {
        return RunExports(modulePath, arguments);
    } catch (const std::bad_alloc&) {
        std::cerr << "ham4q: not enough memory\n";
        return kOutOfMemory;
    }
}

}  // namespace ham4q::cli
