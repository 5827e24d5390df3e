// ham4q: converts pictures to Amiga HAM6 IFF ILBM files with the HAM.4QE
// export module, shows what an Amiga would display, and inspects the
// module.  Here the commands are told apart and their options checked
// together; host/cli/options.cpp reads them and holds the help.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "host/cli/exit_status.h"
#include "host/cli/export_command.h"
#include "host/cli/messages.h"
#include "host/cli/module_commands.h"
#include "host/cli/options.h"
#include "host/cli/view_command.h"
#include "host/cli/whole_lines.h"
#include "host/hostlib/module_location.h"

namespace {

using namespace ham4q::cli;

constexpr const char* kVersion = "ham4q 2.5";

// The command being run, for the hint after a usage error.
std::string& CommandName() {
    static std::string name;
    return name;
}

int UsageError(const std::string& message) {
    const std::string help = CommandName().empty() ? "ham4q --help" : "ham4q " + CommandName() + " --help";
    std::cerr << Prefix() << message << "\n"
              << "Try '" << help << "'.\n";
    return kUsageOrInput;
}

// A module file beside the program in the build tree, else where the
// installation puts the modules.
std::string ModuleBesideProgram(const char* file) {
    const std::filesystem::path installed(HAM4Q_INSTALLED_MODULE);
    return ham4q::host::ModuleBesideProgram(file, installed.parent_path().string());
}

std::string DefaultModulePath() {
    // A variable that is set but empty counts as unset. --module, read later in main, overrides
    // either choice.
    if (const char* fromEnvironment = std::getenv("HAM4Q_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return ModuleBesideProgram("HAM.4QE");
}

// The quality module, which --encoder loads.
std::string QualityModulePath() { return ModuleBesideProgram("HAMX.4QE"); }

// -o DIR/ names a directory, as does -o naming one that exists when
// there are several inputs.
bool IsDirectoryName(const std::string& output, bool severalInputs) {
    if (output.ends_with('/') || output.ends_with('\\')) return true;
    std::error_code error;
    return severalInputs && std::filesystem::is_directory(output, error);
}

int Export(const std::string& modulePath, bool moduleGiven, const std::vector<std::string>& args) {
    ReadOptions options;
    const Refusal refused = ReadCommandLine(kExport, args, options, [&](const std::string& input) {
        options.exports.inputs.push_back(input);
        return Refusal{};
    });
    if (refused) return UsageError(*refused);
    ExportArguments& parsed = options.exports;
    if (const Refusal conflict = CheckQualityChoices(parsed)) return UsageError(*conflict);
    if (parsed.QualityModule() && moduleGiven)
        return UsageError("--encoder chooses the quality module; it cannot go with --module");
    std::string screenError;
    const auto ham8 = parsed.choices.find(ham4q::idcHam8);
    parsed.screen = ChooseScreen(options.screen, parsed.QualityModule(),
                                 ham8 != parsed.choices.end() && ham8->second == 1, parsed.interlace, screenError);
    if (!screenError.empty()) return UsageError(screenError);
    if (parsed.inputs.empty()) return UsageError("no input file");
    if (parsed.output && parsed.outputDir) return UsageError("-o and --output-dir cannot go together");
    if (parsed.output && IsDirectoryName(*parsed.output, parsed.inputs.size() > 1)) {
        parsed.outputDir = parsed.output;
        parsed.output.reset();
    }
    if (parsed.output && parsed.inputs.size() > 1)
        return UsageError("-o names one file; for several inputs give a directory, -o DIR/ or --output-dir DIR");
    if (parsed.keepScaled && parsed.inputs.size() > 1) return UsageError("--keep-scaled takes one input");
    for (const auto& input : parsed.inputs)
        if (input == "-" && !parsed.output) return UsageError("a picture on standard input (-) needs -o FILE");
    return RunExportCommand(parsed.QualityModule() ? QualityModulePath() : modulePath, parsed);
}

int View(const std::vector<std::string>& args) {
    ReadOptions options;
    ViewArguments& parsed = options.view;
    const Refusal refused = ReadCommandLine(kView, args, options, [&](const std::string& input) -> Refusal {
        if (!parsed.input.empty()) return "one file at a time";
        parsed.input = input;
        return {};
    });
    if (refused) return UsageError(*refused);
    if (parsed.input.empty()) return UsageError("no file");
    const ScreenOptions& screen = options.screen;
    if ((screen.mode || screen.size || screen.fit || parsed.keepOrientation) && !parsed.compare)
        return UsageError("--mode, --size, --fit and --keep-orientation need --compare");
    std::string screenError;
    parsed.screen = ChooseScreen(screen, true, true, std::nullopt, screenError);
    if (!screenError.empty()) return UsageError(screenError);
    return RunViewCommand(parsed);
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
    WriteErrorsInWholeLines();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and
    // is reported like a full disk, instead of the process being killed
    // with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = DefaultModulePath();
    bool moduleGiven = false;
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        const auto begin = args.begin() + static_cast<std::ptrdiff_t>(i);
        if (args[i].rfind("--module=", 0) == 0) {
            modulePath = args[i].substr(9);
            args.erase(begin);
        } else if (args[i] == "--module") {
            if (i + 1 >= args.size()) return UsageError("--module needs a path");
            modulePath = args[i + 1];
            args.erase(begin, begin + 2);
        } else {
            continue;
        }
        if (modulePath.empty()) return UsageError("--module needs a path");
        moduleGiven = true;
        break;
    }
    if (args.empty()) {
        std::cerr << UsageText();
        return kUsageOrInput;
    }
    const std::string command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << UsageText();
        return kDone;
    }
    if (command == "--version") {
        std::cout << kVersion << "\n";
        return kDone;
    }
    const char* const kCommands[] = {"export", "view", "modes", "about", "info"};
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands))
        return UsageError("unknown command " + command);
    CommandName() = command;
    SetCommandName(command);
    if (command == "export") {
        if (WantsHelp(rest)) return std::cout << ExportHelp(), kDone;
        return Export(modulePath, moduleGiven, rest);
    }
    if (command == "view") {
        if (WantsHelp(rest)) return std::cout << ViewHelp(), kDone;
        return View(rest);
    }
    if (command == "modes") {
        if (WantsHelp(rest)) return std::cout << kModesHelp, kDone;
        if (!rest.empty()) return UsageError("takes no arguments");
        PrintScreenModes(std::cout);
        return kDone;
    }
    if (command == "about") {
        if (WantsHelp(rest)) return std::cout << kAboutHelp, kDone;
        if (!rest.empty()) return UsageError("takes no arguments");
        return RunAboutCommand(modulePath);
    }
    if (WantsHelp(rest)) return std::cout << kInfoHelp, kDone;
    if (rest.size() > 1) return UsageError("takes at most one module");
    return RunInfoCommand(rest.empty() ? modulePath : rest.front());
}

}  // namespace

// Memory the command cannot have outside an export (its arguments, its
// start) ends it with status 4 too, said without allocating.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        constexpr char kSaid[] = "ham4q: not enough memory\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
        return kOutOfMemory;
    }
}
