#include "host/cli/export_command.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <span>
#include <string_view>

#include "contract/module_settings.h"
#include "contract/quality_choices.h"
#include "contract/selectors.h"
#include "host/cli/exit_status.h"
#include "host/cli/export_outcome.h"
#include "host/cli/export_ui.h"
#include "host/cli/interrupt.h"
#include "host/cli/messages.h"
#include "host/cli/output_names.h"
#include "host/cli/progress_bar.h"
#include "host/cli/replace_file.h"
#include "host/cli/standard_input.h"
#include "host/cli/thread_setting.h"
#include "host/cli/whole_lines.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/outcomes.h"
#include "host/hostlib/output_name.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "win16/file_error.h"

namespace ham4q::cli {

namespace {

constexpr std::size_t kLongestDocumentName = 255;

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
    // A path of 255 bytes passes unchanged; one of 256 is cut to what follows its last slash.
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
    if (arguments.QualityModule()) {
        for (const auto& [control, entry] : arguments.choices)
            presets.push_back(QualityChoice(control).kind == ChoiceKind::CheckBox ? win16::SetCheck(control, entry != 0)
                                                                                  : win16::SelectItem(control, entry));
        if (mode) presets.push_back(win16::SelectItem(kScreenList, ScreenListEntry(*mode)));
    }
    return presets;
}

// What became of one input: its exit status and, when it was not
// exported, why, for the run's summary.
struct Outcome {
    int status = kDone;
    std::string reason;
};

// A failure of `job`, said on one line even when --quiet.
Outcome Failed(const Job& job, int status, const std::string& reason) {
    std::cerr << Prefix() << job.input << ": " << reason << "\n";
    return {status, reason};
}

// Why an export stopped, on one line, even when --quiet.
std::string ExplainStop(const Job& job, const ExportUi& ui, host::Outcome code,
                        const std::optional<win16::FileError>& failure, const host::SavedNameRule& rule) {
    const host::OutcomeRow& row = host::OutcomeOf(code);
    if (code == host::Outcome::RefusedToReplace) {
        // The dialog asks about the name as typed; the module then gives
        // it its own extension, so --yes may write another file.
        const std::string chosen = ui.chosenPath(), written = WrittenName(chosen, rule);
        if (written == chosen)
            std::cerr << Prefix() << chosen << " " << row.message << "\n";
        else
            std::cerr << Prefix() << chosen << " exists; --yes writes " << written << " instead and leaves " << chosen
                      << " as it is\n";
        return chosen + " " + row.message;
    }
    if (code == host::Outcome::DiskError) {
        if (ui.fileErrorTold()) return ui.fileError();  // said before the module's box
        if (failure) {
            std::cerr << Prefix() << failure->path << ": " << failure->reason << "\n";
            return failure->path + ": " + failure->reason;
        }
    }
    const std::string reason = ui.lastMessage().empty() ? row.message : row.message + (": " + ui.lastMessage());
    std::cerr << Prefix() << job.input << ": " << reason << "\n";
    return reason;
}

bool IsLargerThanAnyScreen(const imaging::ImageFormat& format) {
    int widest = 0, tallest = 0;
    for (const auto& mode : kScreenModes) {
        widest = std::max<int>(widest, mode.width);
        tallest = std::max<int>(tallest, mode.height);
    }
    return format.width > widest || format.height > tallest;
}

// The picture as the module gets it: upright, and scaled to the chosen
// screen, the scaling shown as a step of its own.
imaging::OpenedImage OpenPicture(const Job& job, const ExportArguments& arguments, bool showProgress) {
    if (!arguments.screen)
        return OpenExportPicture(job.source, std::nullopt, arguments.keepOrientation, arguments.limits);
    ProgressBar bar(job.input + " (scaling)");
    auto progress = [&](int done, int total) {
        if (showProgress) bar.Update(done, total);
    };
    return OpenExportPicture(job.source, arguments.screen, arguments.keepOrientation, arguments.limits, progress);
}

// --keep-scaled: the picture the module is given, as a PNG; an existing
// file is replaced only with --yes.
Outcome KeepScaled(const Job& job, imaging::ImageSource& picture, const ExportArguments& arguments) {
    const std::string& path = *arguments.keepScaled;
    std::error_code code;
    if (!arguments.yes && std::filesystem::exists(std::filesystem::symlink_status(path, code))) {
        const std::string reason = path + " " + host::OutcomeOf(host::Outcome::RefusedToReplace).message;
        std::cerr << Prefix() << reason << "\n";
        return {host::OutcomeStatus(host::Outcome::RefusedToReplace), reason};
    }
    const imaging::RgbImage rgb = imaging::ToRgb(picture);
    std::string error;
    const bool written = WriteThroughTemporaryFile(
        path, [&](const std::string& temp, std::string& reason) { return imaging::WritePng(temp, rgb, reason); },
        error);
    if (!written) {
        std::cerr << Prefix() << path << ": " << error << "\n";
        return {kStopped, path + ": " + error};
    }
    if (!arguments.quiet) std::cerr << Prefix() << job.input << ": the picture given to the module -> " << path << "\n";
    return {};
}

// One input, start to end, with the module already loaded.
Outcome ExportOne(const host::LoadedModule& module, const Job& job, const ExportArguments& arguments,
                  bool showProgress) {
    imaging::OpenedImage opened = OpenPicture(job, arguments, showProgress);
    if (!opened.image) {
        if (Interrupted()) return Failed(job, InterruptedStatus(), "interrupted; nothing was written");
        return Failed(job, opened.failure == imaging::OpenFailure::OutOfMemory ? kOutOfMemory : kUsageOrInput,
                      opened.error);
    }
    auto& image = opened.image;
    if (!arguments.quiet && opened.orientation != 1)
        std::cerr << Prefix() << job.input << ": turned upright from EXIF orientation " << opened.orientation
                  << " (--keep-orientation exports it as stored)\n";
    if (!arguments.screen && !arguments.quiet && IsLargerThanAnyScreen(image->Format()))
        std::cerr << Prefix() << job.input << " is " << image->Format().width << " x " << image->Format().height
                  << ", larger than any Amiga screen; --mode scales it to one ('ham4q modes' lists them)\n";
    if (auto problem = host::FindOutputNameProblem(job.output)) {
        std::cerr << Prefix() << job.output << ": " << problem->message << "\n";
        return {kUsageOrInput, job.output + ": " + problem->message};
    }
    if (arguments.keepScaled)
        if (Outcome kept = KeepScaled(job, *image, arguments); kept.status != kDone) return kept;
    const bool terminal = isatty(STDIN_FILENO) != 0 && job.source == job.input;
    ExportUiOptions uiOptions{
        terminal,
        arguments.yes,
        arguments.quiet,
        DialogPresets(job, arguments),
        arguments.screen ? job.input + ": " + SizeWarningReason(*arguments.screen) : std::string(),
        arguments.inputs.size() > 1,
        job.input};
    auto ui = std::make_shared<ExportUi>(std::move(uiOptions));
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
    // A file error the module's box did not come with (a failed close).
    std::optional<win16::FileError> failure;
    if (!ui->fileErrorTold()) failure = win16::TakeLastFileError();
    const host::SessionFacts facts{ui->replacedUnasked(), ui->overwriteRefused(),
                                   ui->fileErrorTold() || failure.has_value(), ui->declined()};
    const int signal = InterruptSignal();
    const host::Outcome code = host::Classify(report, facts, signal);
    const int status = host::OutcomeStatus(code, signal);
    const host::OutcomeRow& row = host::OutcomeOf(code);
    if (code == host::Outcome::DamagedInput) {
        // The input was found damaged part way; the export stopped before
        // its file was finished, so nothing was written.
        return Failed(job, status, report.inputError);
    }
    if (!report.protocolError.empty()) std::cerr << Prefix() << job.input << ": " << report.protocolError << "\n";
    switch (code) {
        case host::Outcome::Done:
        case host::Outcome::Replaced: {
            // A signal after the last row does not undo the file: the
            // export is done.  Said also when --quiet, as a stop is.
            const std::string replaced = code == host::Outcome::Replaced ? std::string(" (") + row.message + ")" : "";
            if (Interrupted())
                std::cerr << Prefix() << job.input << " -> " << ui->chosenPath() << replaced
                          << "; the signal came after it was written\n";
            else if (!arguments.quiet)
                std::cerr << Prefix() << job.input << " -> " << ui->chosenPath() << replaced << "\n";
            return {};
        }
        case host::Outcome::CannotConvert:
        case host::Outcome::OutOfMemory:
        case host::Outcome::SaveDialogOutOfMemory:
        case host::Outcome::Interrupted: return Failed(job, status, row.message);
        default: return {status, ExplainStop(job, *ui, code, failure, host::SavedNameRule::Of(module))};
    }
}

// ExportOne, with memory the command cannot have for the input ending
// its export with status 4: the export host has finished the module's
// export by then, so nothing is left behind.
Outcome ExportOneOrOutOfMemory(const host::LoadedModule& module, const Job& job, const ExportArguments& arguments,
                               bool showProgress) {
    try {
        return ExportOne(module, job, arguments, showProgress);
    } catch (const std::bad_alloc&) {
        win16::SetUiBackend(nullptr);
        return Failed(job, kOutOfMemory, "not enough memory");
    }
}

// An input that was not exported, and why.
struct Unconverted {
    std::string input;
    std::string reason;
    bool skipped = false;  // by choice, not a failure
};

// What a run did, for its summary.
struct RunRecord {
    std::size_t exported = 0;
    std::vector<Unconverted> unconverted;  // the skipped first, then as they ended
    int status = kDone;

    void Ended(const Job& job, const Outcome& outcome) {
        status = Worst(status, outcome.status);
        if (outcome.status == kDone)
            ++exported;
        else
            unconverted.push_back({job.input, outcome.reason, false});
    }
};

// The inputs a signal left undone before their exports began, named as a
// stopped export is, even when --quiet: the status alone would not say
// which files were not written.
void ExplainUndone(std::span<const Job> undone, RunRecord& record) {
    if (undone.empty()) return;
    std::cerr << Prefix() << undone.front().input;
    if (undone.size() > 1) std::cerr << " and " << undone.size() - 1 << " more";
    std::cerr << ": interrupted; nothing was written\n";
    for (const Job& job : undone) record.unconverted.push_back({job.input, "interrupted before its export", false});
}

// Of several inputs: how many were exported, then each one that was not,
// with its reason.
void PrintSummary(const ExportArguments& arguments, const RunRecord& record) {
    if (arguments.inputs.size() <= 1 || arguments.quiet) return;
    std::size_t skipped = 0;
    for (const auto& entry : record.unconverted) skipped += entry.skipped;
    const std::size_t failed = record.unconverted.size() - skipped;
    HeldLines whole;
    std::cerr << Prefix() << record.exported << " of " << arguments.inputs.size() << " exported";
    if (skipped) std::cerr << ", " << skipped << " skipped";
    if (failed) std::cerr << ", " << failed << " not exported";
    std::cerr << (record.unconverted.empty() ? "\n" : ":\n");
    for (const auto& entry : record.unconverted)
        std::cerr << Prefix() << "  " << (entry.skipped ? "skipped " : "not exported ") << entry.input << ": "
                  << entry.reason << "\n";
}

int ExportInOrder(const host::LoadedModule& module, const std::vector<Job>& jobs, const ExportArguments& arguments,
                  RunRecord& record) {
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO);
    for (std::size_t next = 0; next < jobs.size(); ++next) {
        // A signal ends the run with its status when it leaves an input
        // undone; one after the last file was written leaves nothing.
        if (Interrupted()) {
            ExplainUndone(std::span(jobs).subspan(next), record);
            record.status = Worst(record.status, InterruptedStatus());
            break;
        }
        const Job& job = jobs[next];
        record.Ended(job, ExportOneOrOutOfMemory(module, job, arguments, showProgress));
    }
    PrintSummary(arguments, record);
    return record.status;
}

// Each export in a process of its own: the module has one export state
// per load.  At most `jobs` run at once.  Every signal to this process is
// passed on to the running exports by the handler, whenever it comes; an
// export whose parent is gone stops as on SIGTERM.  As when they run one
// after another, the run ends with the signal's status when an export was
// cut short or an input left undone.  Each export sends the reason it was
// not exported back through a pipe of its own, for the summary.
int ExportInParallel(const std::string& modulePath, const std::vector<Job>& jobs, const ExportArguments& arguments,
                     RunRecord& record) {
    struct Running {
        const Job* job;
        int reasons;  // the pipe's reading end
    };
    std::map<pid_t, Running> running;
    const pid_t parent = getpid();
    auto reap = [&] {
        // Which child ended, without reaping it yet: until it is reaped its
        // number cannot go to another process, so the handler may still
        // signal it.  An interrupted wait is tried again: the handler has
        // already passed the signal on.
        siginfo_t ended{};
        if (waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0) {
            if (errno == ECHILD) {  // none left to wait for
                for (auto& [pid, child] : running) close(child.reasons);
                running.clear();
            }
            return;
        }
        SignalsHeld held;
        StopPassingSignalsTo(ended.si_pid);
        int wstatus = 0;
        if (waitpid(ended.si_pid, &wstatus, 0) != ended.si_pid) return;
        const int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        auto at = running.find(ended.si_pid);
        if (at == running.end()) return;
        Outcome outcome{code, {}};
        char text[512];
        for (ssize_t n; (n = read(at->second.reasons, text, sizeof text)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            outcome.reason.append(text, static_cast<std::size_t>(n));
        }
        close(at->second.reasons);
        if (outcome.reason.empty() && code != kDone)
            outcome.reason = code > 128 ? "ended by signal " + std::to_string(code - 128) : "export failed";
        record.Ended(*at->second.job, outcome);
        running.erase(at);
    };
    for (std::size_t next = 0; next < jobs.size(); ++next) {
        const Job& job = jobs[next];
        while (!Interrupted() && static_cast<int>(running.size()) >= arguments.jobs) reap();
        SignalsHeld held;
        if (Interrupted()) {
            ExplainUndone(std::span(jobs).subspan(next), record);
            record.status = Worst(record.status, InterruptedStatus());
            break;
        }
        int reasons[2];
        if (pipe2(reasons, O_CLOEXEC) != 0) {
            std::perror((Prefix() + "pipe").c_str());
            record.status = Worst(record.status, kOutOfMemory);
            break;
        }
        std::cerr.flush();
        std::fflush(nullptr);
        // From this (the main) thread: the parent-death signal is tied to
        // the thread that forks.
        pid_t pid = fork();
        if (pid < 0) {
            std::perror((Prefix() + "fork").c_str());
            close(reasons[0]);
            close(reasons[1]);
            record.status = Worst(record.status, kOutOfMemory);
            break;
        }
        if (pid == 0) {
            close(reasons[0]);
            StopPassingSignals();
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The parent may have ended before the signal was asked for.
            if (getppid() != parent) std::_Exit(128 + SIGTERM);
            held.Release();
            std::string error;
            bool outOfMemory = false;
            auto module = host::LoadedModule::Load(modulePath, error, &outOfMemory);
            Outcome outcome{outOfMemory ? kOutOfMemory : kUsageOrInput, error};
            if (module)
                outcome = ExportOneOrOutOfMemory(*module, job, arguments, false);
            else
                std::cerr << Prefix() << error << "\n";
            module.reset();
            // Short enough for the pipe's buffer: the write never waits.
            const std::string reason = outcome.reason.substr(0, 4000);
            if (!reason.empty() && write(reasons[1], reason.data(), reason.size()) < 0) {
                // The summary then says only that it failed.
            }
            close(reasons[1]);
            std::cerr.flush();
            std::fflush(nullptr);
            std::_Exit(outcome.status);
        }
        close(reasons[1]);
        PassSignalsTo(pid);
        running[pid] = {&job, reasons[0]};
    }
    while (!running.empty()) reap();
    PrintSummary(arguments, record);
    return record.status;
}

// Every input's job, or a status of 2 when names are wrong before any
// export has started.  The inputs skipped (IFF ILBM files, and with
// --skip-existing those whose output exists) are said, once each, and
// kept in `record`.
std::optional<std::vector<Job>> PlanJobs(const ExportArguments& arguments, const host::SavedNameRule& rule,
                                         RunRecord& record) {
    std::vector<Job> jobs;
    std::vector<PlannedExport> plan;
    if (arguments.output == "-") {
        std::cerr << Prefix() << "-o -: standard output is not supported; give a file name\n";
        return std::nullopt;
    }
    auto skip = [&](const std::string& input, const std::string& reason) {
        if (!arguments.quiet) std::cerr << Prefix() << "skipped: " << input << ": " << reason << "\n";
        record.unconverted.push_back({input, reason, true});
    };
    for (const auto& input : arguments.inputs) {
        if (IsIlbmFile(input)) {
            skip(input, "an IFF ILBM file, not a picture to convert");
            continue;
        }
        Job job{input, input, {}};
        std::string name = arguments.output      ? OutputOption(*arguments.output)
                           : arguments.outputDir ? OutputInDirectory(OutputOption(*arguments.outputDir), input)
                                                 : DefaultOutputName(input);
        std::string error;
        auto absolute = AbsolutePath(name, error);
        if (!absolute) {
            std::cerr << Prefix() << name << ": " << error << "\n";
            return std::nullopt;
        }
        job.output = *absolute;
        if (arguments.skipExisting) {
            std::error_code code;
            const std::string written = WrittenName(job.output, rule);
            if (std::filesystem::exists(std::filesystem::symlink_status(written, code))) {
                skip(input, written + " exists (--skip-existing)");
                continue;
            }
        }
        if (input == "-") {
            auto file = StandardInputAsFile(error);
            if (!file) {
                std::cerr << Prefix() << "standard input: " << error << "\n";
                return std::nullopt;
            }
            job.source = *file;
        }
        plan.push_back({input, job.output});
        jobs.push_back(std::move(job));
    }
    if (auto collision = FindCollision(plan)) {
        std::cerr << Prefix() << *collision << "; nothing was exported\n";
        return std::nullopt;
    }
    if (auto overwrite = FindInputAsOutput(plan, rule)) {
        std::cerr << Prefix() << *overwrite << "; nothing was exported\n";
        return std::nullopt;
    }
    return jobs;
}

// --output-dir: made when missing, in a parent that exists.  False, said,
// when it cannot be.
bool MakeOutputDirectory(const std::string& directory) {
    struct stat status;
    const std::string path = OutputOption(directory);
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return true;
        std::cerr << Prefix() << directory << ": not a directory; nothing was exported\n";
        return false;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        std::cerr << Prefix() << directory << ": cannot make the directory: " << std::strerror(errno)
                  << "; nothing was exported\n";
        return false;
    }
    return true;
}

// HAM.4QE writes its own fixed aspect whatever the screen: a PAL screen's
// pixels then show distorted, so the user hears of it once.
void TellClassicAspect(const ExportArguments& arguments) {
    const ScreenMode* mode = arguments.screen ? arguments.screen->mode : nullptr;
    if (arguments.QualityModule() || arguments.quiet || !mode || (mode->modeId & kPalMonitor) != kPalMonitor) return;
    std::cerr << Prefix() << "HAM.4QE keeps its fixed 10:11 pixel aspect in the header, not the " << mode->name
              << " screen's " << int(mode->xAspect) << ":" << int(mode->yAspect)
              << "; --encoder writes the screen's own\n";
}

int RunExports(const std::string& modulePath, const ExportArguments& arguments) {
    InstallInterruptHandler();
    RunRecord record;
    // The names the module will write, by its own Save dialog's rule; a
    // module file that cannot be read is said when it is loaded.
    const host::SavedNameRule rule = host::SavedNameRule::OfModuleFile(modulePath).value_or(host::SavedNameRule());
    auto jobs = PlanJobs(arguments, rule, record);
    if (!jobs) return Interrupted() ? InterruptedStatus() : kUsageOrInput;
    if (arguments.outputDir && !jobs->empty() && !MakeOutputDirectory(*arguments.outputDir)) return kUsageOrInput;
    TellClassicAspect(arguments);
    bool parallel = arguments.jobs > 1 && jobs->size() > 1;
    if (parallel && isatty(STDIN_FILENO) && !arguments.yes) {
        // Questions from several exports at once would share one terminal.
        std::cerr << Prefix()
                  << "--jobs without --yes on a terminal: exporting one at a time so that "
                     "each question is asked in turn\n";
        parallel = false;
    }
    if (jobs->empty()) {
        PrintSummary(arguments, record);
        return kDone;
    }
    const int running = parallel ? std::min(arguments.jobs, static_cast<int>(jobs->size())) : 1;
    ApplyThreadSetting(arguments.threads, running);
    if (parallel) return ExportInParallel(modulePath, *jobs, arguments, record);
    std::string error;
    bool outOfMemory = false;
    auto module = host::LoadedModule::Load(modulePath, error, &outOfMemory);
    if (!module) {
        std::cerr << Prefix() << error << "\n";
        return outOfMemory ? kOutOfMemory : kUsageOrInput;
    }
    return ExportInOrder(*module, *jobs, arguments, record);
}

}  // namespace

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments) {
    try {
        return RunExports(modulePath, arguments);
    } catch (const std::bad_alloc&) {
        std::cerr << Prefix() << "not enough memory\n";
        return kOutOfMemory;
    }
}

}  // namespace ham4q::cli
