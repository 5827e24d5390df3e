// ham4q: converts pictures to Amiga HAM6 IFF ILBM files with the HAM.4QE
// export module, shows what an Amiga would display, and inspects the
// module.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/module_settings.h"
#include "contract/quality_choices.h"
#include "host/cli/command_line.h"
#include "host/cli/exit_status.h"
#include "host/cli/export_command.h"
#include "host/cli/module_commands.h"
#include "host/cli/view_command.h"
#include "host/cli/whole_lines.h"
#include "host/hostlib/module_location.h"

namespace {

using namespace ham4q::cli;

constexpr const char* kVersion = "ham4q 2.5";

const char* kUsage =
    "usage: ham4q [--module PATH] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes] [--quiet] [--jobs N]\n"
    "         [--threads N] [--encoder fast|good|best [--ham8] [--dither none|fs|ordered]\n"
    "         [--compress] [--display ocs|aga]] [--mode NAME] [--size WxH]\n"
    "         [--fit pad|crop|stretch] [--max-pixels N]\n"
    "                  convert pictures to HAM6 ILBM files (INPUT's name with .ham)\n"
    "  modes           list the screen modes --mode takes\n"
    "  view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--display ocs|aga] [--aspect]\n"
    "                [--yes] [--max-pixels N]\n"
    "                  render a HAM6 or HAM8 ILBM file as a PNG, as an Amiga shows it\n"
    "                  (FILE.ham.png)\n"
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

// `export --help`: the text before the list of options and after it.
const char* kExportHelpHead =
    "usage: ham4q export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes]\n"
    "                    [--quiet] [--jobs N] [--threads N]\n"
    "                    [--encoder fast|good|best [--ham8] [--dither none|fs|ordered]\n"
    "                    [--compress] [--display ocs|aga]] [--mode NAME] [--size WxH]\n"
    "                    [--fit pad|crop|stretch] [--max-pixels N]\n"
    "\n"
    "Converts each INPUT (PNG, JPEG, BMP, GIF, TGA, PSD, PNM, TIFF, WebP, HEIF/AVIF,\n"
    "JPEG 2000, JPEG XL) to an Amiga HAM6 IFF ILBM\n"
    "file.  Without -o the output is the input's name with its last extension\n"
    "replaced by .ham, in the input's directory (a.b.png -> a.b.ham).  INPUT - reads\n"
    "the picture from standard input and needs -o.  Two inputs that would write one\n"
    "file, an output that is an input (by name, link or hard link), names with * or\n"
    "?, and -o - (standard output is not supported) are refused before anything is\n"
    "exported.\n";
const char* kExportHelpTail =
    "On a terminal questions are asked there; otherwise they take their default\n"
    "answer, except that an existing file is only replaced with --yes.  A replaced\n"
    "file keeps its permissions (and owner, where allowed); a link keeps pointing to\n"
    "the file that gets the picture.  With --jobs on a terminal, --yes is needed to\n"
    "run exports side by side.\n";

const char* kViewHelp =
    "usage: ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--display ocs|aga]\n"
    "                           [--aspect] [--yes] [--max-pixels N]\n"
    "\n"
    "Decodes a HAM6 or HAM8 ILBM file (uncompressed or ByteRun1) and writes the picture as\n"
    "a PNG (default: FILE's whole name with .png after it, photo.ham -> photo.ham.png,\n"
    "never the picture the file was made from), as the chip set shows it.  -o takes a\n"
    "name ending in .png (or without extension); -o - is refused.  --compare prints\n"
    "the PSNR against SOURCE under that chip set.\n"
    "  --display ocs   OCS/ECS (the default for HAM6): 4 bits a gun, level l shows as\n"
    "                  17*l (0 to 255); a base colour is the top nibble of each CMAP\n"
    "                  byte, a modify code sets its gun to its level\n"
    "  --display aga   AGA (always for HAM8; OCS has no HAM8): 8 bits a gun; a base\n"
    "                  colour is the CMAP bytes as they stand; a HAM6 modify code sets\n"
    "                  its gun to 17*l, a HAM8 one replaces the top 6 bits and keeps\n"
    "                  the low 2\n"
    "Each row starts from colour 0, the background.\n"
    "--aspect scales the preview by the file's pixel aspect, as a screen of its mode\n"
    "shows it.  The screen mode named by the file's CAMG is printed.\n"
    "An existing PNG is replaced only with --yes (or a Yes on a terminal), and never\n"
    "the file read or compared with.  --max-pixels N: as for export, for SOURCE.\n";

const char* kAboutHelp = "usage: ham4q about\n\nShows the module's About box.\n";
const char* kInfoHelp =
    "usage: ham4q info [MODULE]\n\nPrints a module's name and description, version block,\n"
    "registration resources and exports with their ordinals, without loading it.\n";

int UsageError(const std::string& message) {
    std::cerr << "ham4q: " << message << "\n" << "Try 'ham4q --help'.\n";
    return kUsageOrInput;
}

// A module file beside the program in the build tree, else where the
// installation puts the modules.
std::string ModuleBesideProgram(const char* file) {
    const std::filesystem::path installed(HAM4Q_INSTALLED_MODULE);
    return ham4q::host::ModuleBesideProgram(file, installed.parent_path().string());
}

std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("HAM4Q_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return ModuleBesideProgram("HAM.4QE");
}

// The quality module, which --encoder loads.
std::string QualityModulePath() { return ModuleBesideProgram("HAMX.4QE"); }

bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

// The words after a command, read in turn.
class WordReader {
  public:
    explicit WordReader(const std::vector<std::string>& args) : words_(SplitWords(args)) {}
    bool Done() const { return at_ >= words_.size(); }
    const Word& Next() { return words_[at_++]; }
    // The value of the option just read: the part after '=' or the next
    // word that is no option.
    std::optional<std::string> Value() {
        if (Done() || words_[at_].kind == Word::Kind::Option) return std::nullopt;
        return words_[at_++].text;
    }
    // "--yes=1": an option that takes no value was given one.
    bool ValueAttached() const { return !Done() && words_[at_].kind == Word::Kind::AttachedValue; }

  private:
    std::vector<Word> words_;
    std::size_t at_ = 0;
};

using OptionValue = std::optional<std::string>;
// Why an option or operand is refused; empty when it is taken.
using Refusal = std::optional<std::string>;

// The readers' limit is the one modules agree on: they keep their own
// copy only because they link nothing of the module contract.
static_assert(ham4q::host::kMaxImageSide == ham4q::kLargestPictureSide);

// --max-pixels N: 1 to the module's 32767 x 32767.
std::optional<std::uint64_t> MaxPixels(const OptionValue& value) {
    if (!value || value->empty() || !std::isdigit(static_cast<unsigned char>(value->front()))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long pixels = std::strtoull(value->c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || pixels < 1 || pixels > ham4q::host::kMostPixels) return std::nullopt;
    return pixels;
}

constexpr const char* kMaxPixelsUsage = "--max-pixels needs a number from 1 to 1073676289 (32767 x 32767)";

// --jobs N, --threads N: a whole number from `lowest` to `highest`.
std::optional<int> NumberBetween(const OptionValue& value, long lowest, long highest) {
    if (!value || value->empty()) return std::nullopt;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
    if (*end != '\0' || number < lowest || number > highest) return std::nullopt;
    return static_cast<int>(number);
}

std::optional<int> IndexOf(const OptionValue& value, std::initializer_list<const char*> names) {
    if (!value) return std::nullopt;
    int index = 0;
    for (const char* name : names) {
        if (*value == name) return index;
        ++index;
    }
    return std::nullopt;
}

// An option whose value is any word that is not empty (a file name, or a
// screen's name, size or fit, which are checked together later).
Refusal StoreWord(std::optional<std::string>& into, const std::string& spelled, const OptionValue& value,
                  const char* needs) {
    if (!value || value->empty()) return spelled + " needs " + needs;
    into = *value;
    return {};
}

// The commands that take options.
enum Command : unsigned { kExport = 1, kView = 2 };

// A command line's options as they are read, before the checks that
// look at several of them.
struct ReadOptions {
    ExportArguments exports;
    ScreenOptions screen;
    ViewArguments view;
};

// One option: how it is spelled, which commands take it, what its help
// says and what it does with its value.
struct Option {
    std::string_view name;      // as the help shows it
    std::string_view alias;     // another spelling, or empty
    std::string_view argument;  // the value's placeholder in the help; empty for a switch
    unsigned commands;          // a set of Command
    // Its lines in the command's help, empty when another option's lines
    // or the command's text tell it.
    std::string_view help;
    Refusal (*store)(ReadOptions& options, const std::string& spelled, const OptionValue& value);

    bool TakesValue() const { return !argument.empty(); }
    bool SpelledAs(std::string_view word) const { return word == name || (!alias.empty() && word == alias); }
};

const Option kOptions[] = {
    {"-o", "--output", "OUTPUT", kExport,
     "the output file (one input only; \\ separates directories);\n"
     "a name with another extension is offered back with .HAM",
     [](ReadOptions& o, const std::string&, const OptionValue& value) {
         return StoreWord(o.exports.output, "-o", value, "a file name");  // said so for --output too
     }},
    {"--interlace", "", "", kExport,
     "write an interlaced picture; --no-interlace a normal one\n"
     "(default: interlaced when the picture is taller than wide)",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.interlace = true;
         return {};
     }},
    {"--no-interlace", "", "", kExport, "",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.interlace = false;
         return {};
     }},
    {"--yes", "-y", "", kExport | kView, "answer every question Yes or OK, replacing existing files",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.yes = o.view.yes = true;
         return {};
     }},
    {"--quiet", "-q", "", kExport, "print nothing but errors",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.quiet = true;
         return {};
     }},
    {"--jobs", "-j", "N", kExport, "run up to N exports at once, each in its own process",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto jobs = NumberBetween(value, 1, 256);
         if (!jobs) return "--jobs needs a number from 1 to 256";
         o.exports.jobs = *jobs;
         return {};
     }},
    {"--threads", "", "N", kExport,
     "threads for each export, 0 to 32; 0 (the default, unless\n"
     "$HAM4Q_THREADS says otherwise) takes one fewer than the\n"
     "free cores, at most ten, shared out with --jobs; the file\n"
     "is the same for any N.  A bad $HAM4Q_THREADS is warned\n"
     "about (above 32: 32; no number: the default)",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto threads = NumberBetween(value, 0, ham4q::kMostThreads);
         if (!threads) return "--threads needs a number from 0 to " + std::to_string(ham4q::kMostThreads);
         o.exports.threads = *threads;
         return {};
     }},
    {"--encoder", "", "Q", kExport,
     "convert with the quality module HAMX.4QE instead: an\n"
     "optimised palette and searched codes, fast, good or best",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto index = IndexOf(value, {"fast", "good", "best"});
         if (!index) return "--encoder needs fast, good or best";
         o.exports.encoder = *index;
         return {};
     }},
    {"--ham8", "", "", kExport, "(with --encoder) HAM8: 8 planes, 64 base colours",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.ham8 = true;
         return {};
     }},
    {"--dither", "", "D", kExport,
     "(with --encoder) fs (Floyd-Steinberg, the default), sierra\n"
     "(Sierra Lite), atkinson, jjn (Jarvis-Judice-Ninke), seen (the\n"
     "least error as a person sees it), ordered or none (bands in\n"
     "slow gradients such as skies)",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto index = value ? ham4q::QualityChoice(ham4q::idcDither).EntryOf(*value) : std::nullopt;
         if (!index) return "--dither needs none, fs, ordered, sierra, atkinson, jjn or seen";
         o.exports.dither = *index;
         return {};
     }},
    {"--dither-strength", "", "P", kExport,
     "(with --encoder) the share of each pixel's error a diffusing\n"
     "dither spreads: 100 (the default), 75, 50 or 25 percent",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto index = value ? ham4q::QualityChoice(ham4q::idcStrength).EntryOf(*value) : std::nullopt;
         if (!index) return "--dither-strength needs 100, 75, 50 or 25";
         o.exports.strength = *index;
         return {};
     }},
    {"--compress", "", "", kExport, "(with --encoder) ByteRun1-compressed rows",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.compress = true;
         return {};
     }},
    {"--display", "", "C", kExport,
     "(with --encoder) the chip set the HAM6 picture is made for:\n"
     "ocs (default; 12-bit colour) or aga; HAM8 is always aga",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto chips = value ? ham4q::display::ChipSetNamed(*value) : std::nullopt;
         if (!chips) return "--display needs ocs or aga";
         o.exports.display = static_cast<int>(*chips);
         return {};
     }},
    {"--max-pixels", "", "N", kExport | kView,
     "read pictures of at most N pixels (default 268435456,\n"
     "16384 x 16384; the module takes up to 32767 x 32767)",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto pixels = MaxPixels(value);
         if (!pixels) return kMaxPixelsUsage;
         o.exports.limits.maxPixels = o.view.limits.maxPixels = *pixels;
         return {};
     }},
    {"--mode", "", "NAME", kExport,
     "scale the picture to a screen ('ham4q modes' lists them), with\n"
     "its pixel aspect, after turning it as its EXIF orientation says;\n"
     "the quality module also writes the screen's aspect and mode id",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.mode, spelled, value, "a value");
     }},
    {"--size", "", "WxH", kExport,
     "scale to W x H pixels instead (square pixels, or the pixels of\n"
     "--mode when both are given)",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.size, spelled, value, "a value");
     }},
    {"--fit", "", "F", kExport,
     "pad (default: the whole picture, black around it), crop (the\n"
     "screen filled, the overflow cut at the centre) or stretch",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.fit, spelled, value, "a value");
     }},
    // view's options; its help tells them in its text.
    {"-o", "--output", "PREVIEW.png", kView, "",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.view.output, spelled, value, "a file name");
     }},
    {"--compare", "", "SOURCE", kView, "",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.view.compare, spelled, value, "a file name");
     }},
    {"--display", "", "C", kView, "",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         o.view.display = value ? ham4q::display::ChipSetNamed(*value) : std::nullopt;
         if (!o.view.display) return "--display needs ocs or aga";
         return {};
     }},
    {"--aspect", "", "", kView, "",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.view.aspect = true;
         return {};
     }},
};

const Option* FindOption(Command command, std::string_view spelled) {
    for (const Option& option : kOptions)
        if ((option.commands & command) && option.SpelledAs(spelled)) return &option;
    return nullptr;
}

// The list of a command's options in its help: the name and argument in
// a column of their own, the help text beside them.
std::string OptionsHelp(Command command) {
    constexpr std::size_t kTextColumn = 19;
    std::string text;
    for (const Option& option : kOptions) {
        if (!(option.commands & command) || option.help.empty()) continue;
        std::string label = "  " + std::string(option.name);
        if (option.TakesValue()) label += " " + std::string(option.argument);
        text += label + std::string(kTextColumn - std::min(kTextColumn - 1, label.size()), ' ');
        for (char c : option.help) text += c == '\n' ? "\n" + std::string(kTextColumn, ' ') : std::string(1, c);
        text += "\n";
    }
    return text;
}

// Reads a command's words into `options`, handing each operand to
// `operand`; why the command line is refused, or nothing.
template <typename OperandTaker>
Refusal ReadCommandLine(Command command, const std::string& commandName, const std::vector<std::string>& args,
                        ReadOptions& options, OperandTaker operand) {
    WordReader words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        if (word.kind == Word::Kind::Operand) {
            if (Refusal refused = operand(word.text)) return refused;
            continue;
        }
        const Option* option = FindOption(command, word.text);
        if ((!option || !option->TakesValue()) && words.ValueAttached())
            return commandName + ": " + word.text + " takes no value";
        if (!option) return commandName + ": unknown option " + word.text;
        const OptionValue value = option->TakesValue() ? words.Value() : std::nullopt;
        if (Refusal refused = option->store(options, word.text, value)) return refused;
    }
    return {};
}

int Export(const std::string& modulePath, bool moduleGiven, const std::vector<std::string>& args) {
    ReadOptions options;
    const Refusal refused = ReadCommandLine(kExport, "export", args, options, [&](const std::string& input) {
        options.exports.inputs.push_back(input);
        return Refusal{};
    });
    if (refused) return UsageError(*refused);
    ExportArguments& parsed = options.exports;
    if (!parsed.encoder && (parsed.ham8 || parsed.dither || parsed.strength || parsed.compress))
        return UsageError("export: --ham8, --dither and --compress need --encoder");
    if (!parsed.encoder && parsed.display) return UsageError("export: --display needs --encoder");
    if (parsed.ham8 && parsed.display == static_cast<int>(ham4q::display::ChipSet::Ocs))
        return UsageError("export: --display ocs: OCS has no HAM8");
    if (parsed.encoder && moduleGiven)
        return UsageError("export: --encoder chooses the quality module; it cannot go with --module");
    std::string screenError;
    parsed.screen =
        ChooseScreen(options.screen, parsed.encoder.has_value(), parsed.ham8, parsed.interlace, screenError);
    if (!screenError.empty()) return UsageError(screenError);
    if (parsed.inputs.empty()) return UsageError("export: no input file");
    if (parsed.output && parsed.inputs.size() > 1)
        return UsageError("export: -o takes one input; several inputs get their own names");
    for (const auto& input : parsed.inputs)
        if (input == "-" && !parsed.output) return UsageError("export: a picture on standard input (-) needs -o");
    return RunExportCommand(parsed.encoder ? QualityModulePath() : modulePath, parsed);
}

int View(const std::vector<std::string>& args) {
    ReadOptions options;
    ViewArguments& parsed = options.view;
    const Refusal refused = ReadCommandLine(kView, "view", args, options, [&](const std::string& input) -> Refusal {
        if (!parsed.input.empty()) return "view: one file at a time";
        parsed.input = input;
        return {};
    });
    if (refused) return UsageError(*refused);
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
        if (WantsHelp(rest)) return std::cout << kExportHelpHead << OptionsHelp(kExport) << kExportHelpTail, kDone;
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
        return RunInfoCommand(rest.empty() ? modulePath : rest.front());
    }
    return UsageError("unknown command " + command);
}
