// ham4q: converts pictures to Amiga HAM6 IFF ILBM files with the HAM.4QE
// export module, shows what an Amiga would display, and inspects the
// module.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/exit_status.h"
#include "host/cli/export_command.h"
#include "host/cli/module_commands.h"
#include "host/cli/view_command.h"
#include "host/cli/whole_lines.h"

namespace {

using namespace ham4q::cli;

constexpr const char* kVersion = "ham4q 2.5";

// Goes to standard output with kDone when asked for, and to standard error with kUsageOrInput when
// no command is given. The help texts are not linked to the parsing: a new or renamed option has
// to be changed in both places.
const char* kUsage =
    "usage: ham4q [--module PATH] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes] [--quiet] [--jobs N]\n"
    "         [--threads N] [--encoder fast|good|best [--ham8] [--dither none|fs|ordered]\n"
    "         [--compress]] [--mode NAME] [--size WxH] [--fit pad|crop|stretch]\n"
    "                  convert pictures to HAM6 ILBM files (INPUT's name with .ham)\n"
    "  modes           list the screen modes --mode takes\n"
    "  view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--aspect] [--yes]\n"
    "                  render a HAM6 or HAM8 ILBM file as a PNG, as an Amiga shows it\n"
    "  about           show the module's About box\n"
    "  info [MODULE]   print the module's names, version, registration and exports\n"
    "\n"
    "  --module PATH   the module to load (default: $HAM4Q_MODULE, else HAM.4QE\n"
    "                  beside this program)\n"
    "  --help, --version\n"
    "\n"
    "Options may be given as --name=value; -- ends the options.\n"
    "\n"
    "exit status: 0 done; 1 stopped (No, Cancel, an existing file without --yes, or a\n"
    "file error); 2 usage error, unreadable input or an output name refused before\n"
    "exporting; 3 the module cannot convert the image; 4 not enough memory;\n"
    "128+N ended by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP, 141 SIGPIPE)\n";

const char* kExportHelp =
    "usage: ham4q export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes]\n"
    "                    [--quiet] [--jobs N] [--threads N]\n"
    "                    [--encoder fast|good|best [--ham8] [--dither none|fs|ordered]\n"
    "                    [--compress]] [--mode NAME] [--size WxH] [--fit pad|crop|stretch]\n"
    "\n"
    "Converts each INPUT (PNG, JPEG, BMP, GIF, TGA, PSD, PNM, TIFF, WebP, HEIF/AVIF,\n"
    "JPEG 2000, JPEG XL) to an Amiga HAM6 IFF ILBM\n"
    "file.  Without -o the output is the input's name with its last extension\n"
    "replaced by .ham, in the input's directory (a.b.png -> a.b.ham).  INPUT - reads\n"
    "the picture from standard input and needs -o.  Two inputs that would write one\n"
    "file, and names with * or ?, are refused before anything is exported.\n"
    "  -o OUTPUT        the output file (one input only; \\ separates directories);\n"
    "                   a name with another extension is offered back with .HAM\n"
    "  --interlace      write an interlaced picture; --no-interlace a normal one\n"
    "                   (default: interlaced when the picture is taller than wide)\n"
    "  --yes            answer every question Yes or OK, replacing existing files\n"
    "  --quiet          print nothing but errors\n"
    "  --jobs N         run up to N exports at once, each in its own process\n"
    "  --threads N      threads for each export; 0 (the default, unless\n"
    "                   $HAM4Q_THREADS says otherwise) takes one fewer than the\n"
    "                   cores, at most eight, shared out with --jobs; the file\n"
    "                   is the same for any N\n"
    "  --encoder Q      convert with the quality module HAMX.4QE instead: an\n"
    "                   optimised palette and searched codes, fast, good or best\n"
    "  --ham8           (with --encoder) HAM8: 8 planes, 64 base colours\n"
    "  --dither D       (with --encoder) none (default), fs (Floyd-Steinberg) or\n"
    "                   ordered\n"
    "  --compress       (with --encoder) ByteRun1-compressed rows\n"
    "  --mode NAME      scale the picture to a screen ('ham4q modes' lists them), with\n"
    "                   its pixel aspect, after turning it as its EXIF orientation says;\n"
    "                   the quality module also writes the screen's aspect and mode id\n"
    "  --size WxH       scale to W x H pixels instead (square pixels, or the pixels of\n"
    "                   --mode when both are given)\n"
    "  --fit F          pad (default: the whole picture, black around it), crop (the\n"
    "                   screen filled, the overflow cut at the centre) or stretch\n"
    "On a terminal questions are asked there; otherwise they take their default\n"
    "answer, except that an existing file is only replaced with --yes.  A replaced\n"
    "file keeps its permissions (and owner, where allowed); a link keeps pointing to\n"
    "the file that gets the picture.  With --jobs on a terminal, --yes is needed to\n"
    "run exports side by side.\n";

const char* kViewHelp =
    "usage: ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--aspect] [--yes]\n"
    "\n"
    "Decodes a HAM6 or HAM8 ILBM file (uncompressed or ByteRun1) and writes the picture as\n"
    "a PNG (default: FILE with .png).  --compare prints the PSNR against SOURCE.\n"
    "--aspect scales the preview by the file's pixel aspect, as a screen of its mode\n"
    "shows it.  The screen mode named by the file's CAMG is printed.\n"
    "An existing PNG is replaced only with --yes (or a Yes on a terminal), and never\n"
    "the file read or compared with.\n";

const char* kAboutHelp = "usage: ham4q about\n\nShows the module's About box.\n";
const char* kInfoHelp =
    "usage: ham4q info [MODULE]\n\nPrints a module's name and description, version block,\n"
    "registration resources and exports with their ordinals, without loading it.\n";

// Returns the status as well as printing, so that a parser can report and leave in one return
// statement.
int UsageError(const std::string& message) {
    std::cerr << "ham4q: " << message << "\n" << "Try 'ham4q --help'.\n";
    return kUsageOrInput;
}

// A module file beside the program in the build tree, else where the
// installation puts the modules.
std::string ModuleBesideProgram(const char* file) {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // Without a readable link the bare file name is returned, with no directory.
    if (n <= 0) return file;
    self[n] = '\0';
    const std::filesystem::path directory = std::filesystem::path(self).parent_path();
    if (std::filesystem::exists(directory / file)) return (directory / file).string();
    // Only the directory of the configured path counts, since the same rule has to find both
    // modules. A relative setting is taken from the program's directory: for a program in
    // /opt/x/bin and a setting of ../lib/HAM.4QE, a request for HAMX.4QE gives
    // /opt/x/lib/HAMX.4QE. The result is not checked for existence, so a missing module shows up
    // only on loading.
    const std::filesystem::path installed = directory / HAM4Q_INSTALLED_MODULE;
    return (installed.parent_path() / file).lexically_normal().string();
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

// Asked before a command's own parsing, so that help is shown even beside arguments the command
// would refuse.
bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

// The words after a command, read in turn.
class WordReader {
  public:
    // Reads from its own split copy, in which the value of --name=value is a word of its own kind
    // after the option.
    explicit WordReader(const std::vector<std::string>& args) : words_(SplitWords(args)) {}
    bool Done() const { return at_ >= words_.size(); }
    // The caller must have seen Done() return false. The reference points into words_ and lasts as
    // long as the reader.
    const Word& Next() { return words_[at_++]; }
    // The value of the option just read: the part after '=' or the next
    // word that is no option.
    std::optional<std::string> Value() {
        // An option is not swallowed as a value: in "-o --yes" the -o has none, and --yes is still
        // to be read. An empty word does count as a value, so callers test for that too.
        if (Done() || words_[at_].kind == Word::Kind::Option) return std::nullopt;
        return words_[at_++].text;
    }
    // "--yes=1": an option that takes no value was given one.
    bool ValueAttached() const { return !Done() && words_[at_].kind == Word::Kind::AttachedValue; }

  private:
    std::vector<Word> words_;
    std::size_t at_ = 0;
};

// Turns a choice into its place in the list, so the order of the names at the call is part of the
// meaning: with fast, good, best the word good gives 1. The match is exact, capitals included, and
// an unknown word gives no value.
std::optional<int> IndexOf(const std::string& value, std::initializer_list<const char*> names) {
    int index = 0;
    for (const char* name : names) {
        if (value == name) return index;
        ++index;
    }
    return std::nullopt;
}

// Reads the words in one pass, then checks the combinations, and only then hands over to
// RunExportCommand, so a usage error is reported before that loads a module. An option given twice
// keeps its last value; inputs are collected in their order.
int Export(const std::string& modulePath, bool moduleGiven, const std::vector<std::string>& args) {
    ExportArguments parsed;
    ScreenOptions screen;
    WordReader words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        const std::string& arg = word.text;
        if (word.kind == Word::Kind::Operand) {
            parsed.inputs.push_back(arg);
            continue;
        }
        // An option that takes a value has to be listed here as well as in the chain below, or its
        // --name=value form is refused by the next test.
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--jobs" || arg == "-j" ||
                                arg == "--threads" || arg == "--encoder" || arg == "--dither" ||
                                arg == "--mode" || arg == "--size" || arg == "--fit";
        // Refuses forms such as --yes=1; otherwise the 1 would come round as a word of its own.
        if (!takesValue && words.ValueAttached()) return UsageError("export: " + arg + " takes no value");
        if (arg == "-o" || arg == "--output") {
            auto value = words.Value();
            if (!value || value->empty()) return UsageError("-o needs a file name");
            parsed.output = *value;
        } else if (arg == "--interlace") {
            // Left empty, interlace is a third state, in which DialogPresets does not touch the
            // module's check box.
            parsed.interlace = true;
        } else if (arg == "--no-interlace") {
            parsed.interlace = false;
        } else if (arg == "--yes" || arg == "-y") {
            parsed.yes = true;
        } else if (arg == "--quiet" || arg == "-q") {
            parsed.quiet = true;
        } else if (arg == "--jobs" || arg == "-j") {
            auto value = words.Value();
            char* end = nullptr;
            // end stays null when there is no value, and testing !value first keeps it from being
            // read. Otherwise it marks where the number stopped: 4x is refused because *end is x.
            // A number too large for long comes back as the largest long and fails the range test.
            long jobs = value ? std::strtol(value->c_str(), &end, 10) : 0;
            if (!value || value->empty() || *end != '\0' || jobs < 1 || jobs > 256)
                return UsageError("--jobs needs a number from 1 to 256");
            parsed.jobs = static_cast<int>(jobs);
        } else if (arg == "--threads") {
            auto value = words.Value();
            char* end = nullptr;
            // Zero is a valid count here, so a missing value stands at -1. An empty word would
            // parse as 0, which only the empty() test catches.
            long threads = value ? std::strtol(value->c_str(), &end, 10) : -1;
            if (!value || value->empty() || *end != '\0' || threads < 0 || threads > 256)
                return UsageError("--threads needs a number from 0 to 256");
            parsed.threads = static_cast<int>(threads);
        } else if (arg == "--encoder") {
            auto value = words.Value();
            auto index = value ? IndexOf(*value, {"fast", "good", "best"}) : std::nullopt;
            if (!index) return UsageError("--encoder needs fast, good or best");
            // Holds 0, 1 or 2 for fast, good or best. The field is optional, so fast is a 0 that
            // still counts as given in the checks below.
            parsed.encoder = *index;
        } else if (arg == "--dither") {
            auto value = words.Value();
            auto index = value ? IndexOf(*value, {"none", "fs", "ordered"}) : std::nullopt;
            if (!index) return UsageError("--dither needs none, fs or ordered");
            parsed.dither = *index;
        } else if (arg == "--ham8") {
            parsed.ham8 = true;
        } else if (arg == "--compress") {
            parsed.compress = true;
        } else if (arg == "--mode" || arg == "--size" || arg == "--fit") {
            // The three texts are only stored here; ChooseScreen judges them after the loop, when
            // the encoder, ham8 and interlace settings are final.
            auto value = words.Value();
            if (!value || value->empty()) return UsageError(arg + " needs a value");
            (arg == "--mode" ? screen.mode : arg == "--size" ? screen.size : screen.fit) = *value;
        } else {
            return UsageError("export: unknown option " + arg);
        }
    }
    // The combinations are checked after all words are read because options may come in any order:
    // --ham8 --encoder best is as good as the reverse.
    if (!parsed.encoder && (parsed.ham8 || parsed.dither || parsed.compress))
        return UsageError("export: --ham8, --dither and --compress need --encoder");
    // moduleGiven is set by --module alone. A path from HAM4Q_MODULE raises no conflict and is
    // passed over in favour of the quality module.
    if (parsed.encoder && moduleGiven)
        return UsageError("export: --encoder chooses the quality module; it cannot go with --module");
    std::string screenError;
    parsed.screen = ChooseScreen(screen, parsed.encoder.has_value(), parsed.ham8, parsed.interlace, screenError);
    if (!screenError.empty()) return UsageError(screenError);
    if (parsed.inputs.empty()) return UsageError("export: no input file");
    if (parsed.output && parsed.inputs.size() > 1)
        return UsageError("export: -o takes one input; several inputs get their own names");
    // Standard input has no name to derive an output from. Together with the check above this
    // means that - can only be the sole input: it needs -o, and -o allows one input.
    for (const auto& input : parsed.inputs)
        if (input == "-" && !parsed.output) return UsageError("export: a picture on standard input (-) needs -o");
    return RunExportCommand(parsed.encoder ? QualityModulePath() : modulePath, parsed);
}

// Works like Export: one pass over the words, then the check for a missing file, then the command.
// It takes exactly one operand, and options may stand before or after it.
int View(const std::vector<std::string>& args) {
    ViewArguments parsed;
    WordReader words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        const std::string& arg = word.text;
        if (word.kind == Word::Kind::Operand) {
            if (!parsed.input.empty()) return UsageError("view: one file at a time");
            parsed.input = arg;
            continue;
        }
        const bool takesValue = arg == "-o" || arg == "--output" || arg == "--compare";
        if (!takesValue && words.ValueAttached()) return UsageError("view: " + arg + " takes no value");
        // takesValue covers just the output and compare options, so whatever is not --compare here
        // is the output.
        if (takesValue) {
            auto value = words.Value();
            if (!value || value->empty()) return UsageError(arg + " needs a file name");
            (arg == "--compare" ? parsed.compare : parsed.output) = *value;
        } else if (arg == "--yes" || arg == "-y") {
            parsed.yes = true;
        } else if (arg == "--aspect") {
            parsed.aspect = true;
        } else {
            return UsageError("view: unknown option " + arg);
        }
    }
    if (parsed.input.empty()) return UsageError("view: no file");
    return RunViewCommand(parsed);
}

}  // namespace

int main(int argc, char** argv) {
    WriteErrorsInWholeLines();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and
    // is reported like a full disk, instead of the process being killed
    // with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string modulePath = DefaultModulePath();
    bool moduleGiven = false;
    // Finds the first --module before a --, whether it stands in front of the command or after it,
    // and removes it, so that "export --module M a.png" reaches Export as a.png alone. A second
    // --module is left in place for the command to see. The loop ends after the removal, so the
    // erased positions are not used again.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        const auto begin = args.begin() + static_cast<std::ptrdiff_t>(i);
        if (args[i].rfind("--module=", 0) == 0) {
            // The prefix --module= is 9 characters long: --module=x/HAM.4QE leaves x/HAM.4QE.
            modulePath = args[i].substr(9);
            args.erase(begin);
        } else if (args[i] == "--module") {
            if (i + 1 >= args.size()) return UsageError("--module needs a path");
            modulePath = args[i + 1];
            args.erase(begin, begin + 2);
        } else {
            continue;
        }
        // Reached by both forms, so --module= and an empty word after --module are refused alike.
        if (modulePath.empty()) return UsageError("--module needs a path");
        moduleGiven = true;
        break;
    }
    // Also true when --module and its path were the only words.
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
        // The comma operator prints the text and then yields kDone as the value returned.
        if (WantsHelp(rest)) return std::cout << kExportHelp, kDone;
        return Export(modulePath, moduleGiven, rest);
    }
    if (command == "view") {
        if (WantsHelp(rest)) return std::cout << kViewHelp, kDone;
        return View(rest);
    }
    if (command == "modes") {
        if (!rest.empty()) return UsageError("modes takes no arguments");
        PrintScreenModes(std::cout);
        return kDone;
    }
    if (command == "about") {
        if (WantsHelp(rest)) return std::cout << kAboutHelp, kDone;
        if (!rest.empty()) return UsageError("about takes no arguments");
        return RunAboutCommand(modulePath);
    }
    if (command == "info") {
        if (WantsHelp(rest)) return std::cout << kInfoHelp, kDone;
        if (rest.size() > 1) return UsageError("info takes at most one module");
        // A module named after the command wins over --module, HAM4Q_MODULE and the default.
        return RunInfoCommand(rest.empty() ? modulePath : rest.front());
    }
    return UsageError("unknown command " + command);
}
