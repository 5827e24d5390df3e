/*
 * Exports the inputs through the module and folds the results into one exit status. With one job
 * or one input everything runs in this process on one loaded module; otherwise each input gets a
 * forked child, whose exit code carries its status back to the parent. Both ways go through
 * ExportOne, which installs an ExportUi to answer the module's dialogs and questions, runs the
 * export and prints what became of it. The interrupt handler must be set before either way starts,
 * so that forked children inherit it.
 */
#include "host/cli/export_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "host/cli/exit_status.h"
#include "host/cli/export_ui.h"
#include "host/cli/interrupt.h"
#include "host/cli/progress_bar.h"
#include "host/export_host.h"
#include "host/imaging/image_reader.h"
#include "abi/selectors.h"

namespace ham4q::cli {

namespace {

constexpr std::size_t kLongestDocumentName = 255;

// The module proposes its output name from the document's name; a name
// too long for the block is passed as its last component.
std::string DocumentName(const std::string& input) {
    // A path of 255 bytes passes unchanged; one of 256 is cut to what follows its last slash.
    if (input.size() <= kLongestDocumentName) return input;
    return std::filesystem::path(input).filename().string();
}

std::vector<win16::UserAction> DialogPresets(const ExportArguments& arguments) {
    std::vector<win16::UserAction> presets;
    // An option that was not given adds no action, so the module's own choice stands. The path is
    // made absolute so that it does not depend on the directory the dialog shows.
    if (arguments.output)
        presets.push_back(win16::TypeText(edt1, std::filesystem::absolute(*arguments.output).string()));
    if (arguments.interlace) presets.push_back(win16::SetCheck(chx1, *arguments.interlace));
    return presets;
}

int StatusOf(const host::ExportReport& report) {
    // A signal outranks whatever the module returned. Below, resultOk alone is not success:
    // without completed it counts as stopped.
    if (Interrupted()) return kInterrupted;
    switch (report.result) {
        case resultOk: return report.completed ? kDone : kStopped;
        case errBadMode: return kCannotConvert;
        case errOutOfMemory: return kOutOfMemory;
        default: return kStopped;
    }
}

// One input, start to end, with the module already loaded.
int ExportOne(const host::LoadedModule& module, const std::string& input,
              const ExportArguments& arguments, bool showProgress) {
    std::string error;
    auto image = host::OpenImage(input, error);
    if (!image) {
        std::cerr << "ham4q: " << input << ": " << error << "\n";
        return kUsageOrInput;
    }
    auto ui = std::make_shared<ExportUi>(ExportUiOptions{
        isatty(STDIN_FILENO) != 0, arguments.yes, arguments.quiet, DialogPresets(arguments)});
    // The backend has to be in place before the export raises a dialog or message box, and is
    // taken out once the export has returned. The local pointer keeps the object alive for
    // chosenPath and overwriteRefused below.
    win16::SetUiBackend(ui);
    host::HostWindow window;
    ProgressBar bar(input);
    host::ExportRequest request;
    request.documentName = DocumentName(input);
    request.abortRequested = [] { return Interrupted(); };
    if (showProgress) request.progress = [&bar](std::int32_t done, std::int32_t total) { bar.Update(done, total); };

    host::ExportReport report = host::RunExport(module, window, *image, request);
    // Ends the bar's line first, or the messages below would be written onto it.
    bar.Finish();
    win16::SetUiBackend(nullptr);
    int status = StatusOf(report);
    if (!report.protocolError.empty()) std::cerr << "ham4q: " << input << ": " << report.protocolError << "\n";
    switch (status) {
        case kDone:
            if (!arguments.quiet) std::cerr << "ham4q: " << input << " -> " << ui->chosenPath() << "\n";
            break;
        case kInterrupted:
            std::cerr << "ham4q: " << input << ": interrupted; nothing was written\n";
            break;
        case kCannotConvert:
            std::cerr << "ham4q: " << input << ": the module cannot convert this image\n";
            break;
        case kOutOfMemory:
            std::cerr << "ham4q: " << input << ": not enough memory\n";
            break;
        default:
            // A refused overwrite is told even with --quiet; other stops are not.
            if (ui->overwriteRefused())
                std::cerr << "ham4q: " << ui->chosenPath() << " exists; --yes replaces it\n";
            else if (!arguments.quiet)
                std::cerr << "ham4q: " << input << ": export stopped\n";
            break;
    }
    return status;
}

void PrintSummary(const ExportArguments& arguments, std::size_t exported) {
    if (arguments.inputs.size() > 1 && !arguments.quiet)
        std::cerr << "ham4q: " << exported << " of " << arguments.inputs.size() << " exported\n";
}

int ExportInOrder(const host::LoadedModule& module, const ExportArguments& arguments) {
    int status = kDone;
    std::size_t exported = 0;
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO);
    for (const auto& input : arguments.inputs) {
        const int result = ExportOne(module, input, arguments, showProgress);
        if (result == kDone) ++exported;
        status = Worst(status, result);
        // The interrupted input is already part of status; the remaining ones are not started.
        if (Interrupted()) break;
    }
    PrintSummary(arguments, exported);
    return status;
}

// Each export in a process of its own: the module has one export state
// per load.  At most `jobs` run at once.
int ExportInParallel(const std::string& modulePath, const ExportArguments& arguments) {
    std::map<pid_t, std::string> running;
    int status = kDone;
    std::size_t exported = 0;
    auto reap = [&] {
        int wstatus = 0;
        pid_t pid = wait(&wstatus);
        // A signal can make wait return early with -1. Nothing is removed then, and the loops that
        // call reap try again.
        if (pid <= 0) return;
        // A child ended by a signal has no exit code and counts as interrupted.
        int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : kInterrupted;
        if (code == kDone) ++exported;
        status = Worst(status, code);
        running.erase(pid);
    };
    for (const auto& input : arguments.inputs) {
        if (Interrupted()) break;
        while (static_cast<int>(running.size()) >= arguments.jobs) reap();
        // Empties the stdio buffers, which the child would otherwise inherit and write a second
        // time.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("ham4q: fork");
            // Children already started are still waited for after the loop.
            status = Worst(status, kOutOfMemory);
            break;
        }
        if (pid == 0) {
            std::string error;
            auto module = host::LoadedModule::Load(modulePath, error);
            if (!module) {
                std::cerr << "ham4q: " << error << "\n";
                std::_Exit(kUsageOrInput);
            }
            int code = ExportOne(*module, input, arguments, false);
            // _Exit runs no destructors and need not flush stdio, so both are done by hand.
            module.reset();
            std::fflush(nullptr);
            std::_Exit(code);
        }
        running[pid] = input;
    }
    while (!running.empty()) reap();
    PrintSummary(arguments, exported);
    return status;
}

}  // namespace

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments) {
    InstallInterruptHandler();
    if (arguments.jobs > 1 && arguments.inputs.size() > 1) return ExportInParallel(modulePath, arguments);
    std::string error;
    auto module = host::LoadedModule::Load(modulePath, error);
    if (!module) {
        std::cerr << "ham4q: " << error << "\n";
        return kUsageOrInput;
    }
    return ExportInOrder(*module, arguments);
}

}  // namespace ham4q::cli
