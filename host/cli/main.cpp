// ham4q: converts pictures to Amiga HAM6 IFF ILBM files with the HAM.4QE
// export module, shows what an Amiga would display, and inspects the
// module.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/exit_status.h"
#include "host/cli/export_command.h"
#include "host/cli/module_commands.h"
#include "host/cli/view_command.h"

namespace {

using namespace ham4q::cli;

constexpr const char* kVersion = "ham4q 2.5";

const char* kUsage =
    "usage: ham4q [--module PATH] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes] [--quiet] [--jobs N]\n"
    "                  convert pictures to HAM6 ILBM files (INPUT's name with .ham)\n"
    "  view FILE.ham [-o PREVIEW.png] [--compare SOURCE]\n"
    "                  render a HAM6 ILBM file as a PNG, as an Amiga shows it\n"
    "  about           show the module's About box\n"
    "  info [MODULE]   print the module's names, version, registration and exports\n"
    "\n"
    "  --module PATH   the module to load (default: $HAM4Q_MODULE, else HAM.4QE\n"
    "                  beside this program)\n"
    "  --help, --version\n"
    "\n"
    "exit status: 0 done; 1 stopped (No, Cancel, or a reported disk error); 2 usage\n"
    "error or unreadable input; 3 the module cannot convert the image; 4 not enough\n"
    "memory; 130 interrupted\n";

const char* kExportHelp =
    "usage: ham4q export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes]\n"
    "                    [--quiet] [--jobs N]\n"
    "\n"
    "Converts each INPUT (PNG, JPEG, BMP, GIF, TGA, PSD, PNM) to an Amiga HAM6 IFF ILBM\n"
    "file.  Without -o the output is the input's name with .ham, in its directory.\n"
    "  -o OUTPUT        the output file (one input only); a name with another\n"
    "                   extension is offered back with .HAM\n"
    "  --interlace      write an interlaced picture; --no-interlace a normal one\n"
    "                   (default: interlaced when the picture is taller than wide)\n"
    "  --yes            answer every question Yes or OK, replacing existing files\n"
    "  --quiet          print nothing but errors\n"
    "  --jobs N         run up to N exports at once, each in its own process\n"
    "On a terminal questions are asked there; otherwise they take their default\n"
    "answer, except that an existing file is only replaced with --yes.\n";

const char* kViewHelp =
    "usage: ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE]\n"
    "\n"
    "Decodes a HAM6 ILBM file (uncompressed or ByteRun1) and writes the picture as\n"
    "a PNG (default: FILE with .png).  --compare prints the PSNR against SOURCE.\n";

const char* kAboutHelp = "usage: ham4q about\n\nShows the module's About box.\n";
const char* kInfoHelp =
    "usage: ham4q info [MODULE]\n\nPrints a module's name and description, version block,\n"
    "registration resources and exports with their ordinals, without loading it.\n";

int UsageError(const std::string& message) {
    std::cerr << "ham4q: " << message << "\n" << "Try 'ham4q --help'.\n";
    return kUsageOrInput;
}

std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("HAM4Q_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "HAM.4QE";
    self[n] = '\0';
    // Beside the program in the build tree, else where the installation
    // puts it.
    const std::filesystem::path directory = std::filesystem::path(self).parent_path();
    if (std::filesystem::exists(directory / "HAM.4QE")) return (directory / "HAM.4QE").string();
    return (directory / HAM4Q_INSTALLED_MODULE).lexically_normal().string();
}

bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

int Export(const std::string& modulePath, const std::vector<std::string>& args) {
    ExportArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto next = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (arg == "-o" || arg == "--output") {
            const std::string* v = next();
            if (!v) return UsageError("-o needs a file name");
            parsed.output = *v;
        } else if (arg == "--interlace") {
            parsed.interlace = true;
        } else if (arg == "--no-interlace") {
            parsed.interlace = false;
        } else if (arg == "--yes" || arg == "-y") {
            parsed.yes = true;
        } else if (arg == "--quiet" || arg == "-q") {
            parsed.quiet = true;
        } else if (arg == "--jobs" || arg == "-j") {
            const std::string* v = next();
            char* end = nullptr;
            long jobs = v ? std::strtol(v->c_str(), &end, 10) : 0;
            if (!v || *end != '\0' || jobs < 1 || jobs > 256)
                return UsageError("--jobs needs a number from 1 to 256");
            parsed.jobs = static_cast<int>(jobs);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("export: unknown option " + arg);
        } else {
            parsed.inputs.push_back(arg);
        }
    }
    if (parsed.inputs.empty()) return UsageError("export: no input file");
    if (parsed.output && parsed.inputs.size() > 1)
        return UsageError("export: -o takes one input; several inputs get their own names");
    return RunExportCommand(modulePath, parsed);
}

int View(const std::vector<std::string>& args) {
    ViewArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "-o" || arg == "--output" || arg == "--compare") && i + 1 >= args.size())
            return UsageError(arg + " needs a file name");
        if (arg == "-o" || arg == "--output") {
            parsed.output = args[++i];
        } else if (arg == "--compare") {
            parsed.compare = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("view: unknown option " + arg);
        } else if (parsed.input.empty()) {
            parsed.input = arg;
        } else {
            return UsageError("view: one file at a time");
        }
    }
    if (parsed.input.empty()) return UsageError("view: no file");
    return RunViewCommand(parsed);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = DefaultModulePath();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--module") continue;
        if (i + 1 >= args.size()) return UsageError("--module needs a path");
        modulePath = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    if (args.empty()) {
        std::cerr << kUsage;
        return kUsageOrInput;
    }
    const std::string command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kDone;
    }
    if (command == "--version") {
        std::cout << kVersion << "\n";
        return kDone;
    }
    if (command == "export") {
        if (WantsHelp(rest)) return std::cout << kExportHelp, kDone;
        return Export(modulePath, rest);
    }
    if (command == "view") {
        if (WantsHelp(rest)) return std::cout << kViewHelp, kDone;
        return View(rest);
    }
    if (command == "about") {
        if (WantsHelp(rest)) return std::cout << kAboutHelp, kDone;
        if (!rest.empty()) return UsageError("about takes no arguments");
        return RunAboutCommand(modulePath);
    }
    if (command == "info") {
        if (WantsHelp(rest)) return std::cout << kInfoHelp, kDone;
        if (rest.size() > 1) return UsageError("info takes at most one module");
        return RunInfoCommand(rest.empty() ? modulePath : rest.front());
    }
    return UsageError("unknown command " + command);
}
