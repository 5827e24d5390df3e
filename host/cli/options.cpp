/*
 * Turns the words after a command into filled-in options or a refusal text, and builds the help
 * from the same tables. ReadCommandLine splits the words, looks each option up and runs its store
 * function, or StoreChoice for an option made from a dialog row. CheckQualityChoices comes after
 * the reading, since it compares the choices with each other. Options() joins two hand-written
 * tables with rows generated from kQualityChoices, so the parser and the option help share one set
 * of spellings. The synopses are partly written by hand.
 */
#include "host/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <string_view>

#include "contract/module_settings.h"
#include "host/imaging/image_limits.h"

namespace ham4q::cli {

namespace {

using OptionValue = std::optional<std::string>;

// The words after a command, read in turn.
class WordReader {
  public:
    // The words are split once, up front, so Value can look at the kind of the next word before
    // taking it.
    explicit WordReader(const std::vector<std::string>& args) : words_(SplitWords(args)) {}
    bool Done() const { return at_ >= words_.size(); }
    // Call only while Done() is false; the index is not checked here.
    const Word& Next() { return words_[at_++]; }
    // The value of the option just read: the part after '=' or the next
    // word that is no option.
    std::optional<std::string> Value() {
        // An option is never swallowed as a value: in "-o --yes" the -o gets none and its store
        // function refuses it. A value that starts with a dash can be attached instead, as in
        // --output=-x.
        if (Done() || words_[at_].kind == Word::Kind::Option) return std::nullopt;
        return words_[at_++].text;
    }
    // "--yes=1": an option that takes no value was given one.
    bool ValueAttached() const { return !Done() && words_[at_].kind == Word::Kind::AttachedValue; }

  private:
    std::vector<Word> words_;
    std::size_t at_ = 0;
};

// The readers' limit is the one modules agree on: they keep their own
// copy only because they link nothing of the module contract.
static_assert(imaging::kMaxImageSide == kLargestPictureSide);

// --max-pixels N: 1 to the module's 32767 x 32767.
std::optional<std::uint64_t> MaxPixels(const OptionValue& value) {
    // strtoull itself skips leading blanks and takes a sign, turning -1 into a huge number, so the
    // first character has to be a digit.
    if (!value || value->empty() || !std::isdigit(static_cast<unsigned char>(value->front()))) return std::nullopt;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long long pixels = std::strtoull(value->c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || pixels < 1 || pixels > imaging::kMostPixels) return std::nullopt;
    return pixels;
}

constexpr const char* kMaxPixelsUsage = "--max-pixels needs a number from 1 to 1073676289 (32767 x 32767)";

// --jobs N, --threads N: a whole number from `lowest` to `highest`.
std::optional<int> NumberBetween(const OptionValue& value, long lowest, long highest) {
    // An empty word has to go here: strtol would read it as 0 with nothing left over, which
    // --threads accepts.
    if (!value || value->empty()) return std::nullopt;
    char* end = nullptr;
    // A number too large for long comes back as the largest or smallest long and fails the range
    // check, so errno is not needed. A word without digits leaves end at its start and is refused
    // as well. The callers' bounds fit in an int, so the cast below loses nothing.
    const long number = std::strtol(value->c_str(), &end, 10);
    if (*end != '\0' || number < lowest || number > highest) return std::nullopt;
    return static_cast<int>(number);
}

// An option whose value is any word that is not empty (a file name, or a
// screen's name, size or fit, which are checked together later).
Refusal StoreWord(std::optional<std::string>& into, const std::string& spelled, const OptionValue& value,
                  const char* needs) {
    // An empty value, as in --output-dir=, is refused like a missing one. The message uses the
    // spelling it is handed, normally the one the user typed.
    if (!value || value->empty()) return spelled + " needs " + needs;
    // An option given twice keeps its last value.
    into = *value;
    return {};
}

// One option: how it is spelled, which commands take it, what its help
// says and what it does with its value.  An option made from a dialog
// choice has that row instead of `store`.
struct Option {
    // The string views here own nothing: they point at literals, at dialog rows or at the texts
    // Options() keeps, which must live as long as the table.
    std::string_view name;      // as the help shows it
    std::string_view alias;     // another spelling, or empty
    std::string_view argument;  // the value's placeholder in the help; empty for a switch
    // Two options may share a spelling when their commands differ, as export's -o and view's -o
    // do.
    unsigned commands;          // a set of Command
    // Its lines in the command's help, empty when another option's lines
    // or the command's text tell it.
    std::string_view help;
    // A plain function pointer, so the lambdas in the tables cannot capture anything. It stays
    // null when `choice` is set, and ReadCommandLine tests `choice` first.
    Refusal (*store)(ReadOptions& options, const std::string& spelled, const OptionValue& value) = nullptr;
    const DialogChoice* choice = nullptr;

    // The placeholder decides the parsing as well as the help: an option with an empty one becomes
    // a switch and refuses a value.
    bool TakesValue() const { return !argument.empty(); }
    // An empty alias means that there is none, so it must not be compared.
    bool SpelledAs(std::string_view word) const { return word == name || (!alias.empty() && word == alias); }
};

// The row whose option loads the quality module; the others need it.
constexpr int kModuleChoice = idcQuality;

// The quality module's rows the command takes as options: those no
// option of its own stands for (--mode reads a screen's name for both
// modules and both commands).
bool HandWritten(std::string_view name);

// "a, b or c".
std::string Listed(const std::vector<std::string>& words) {
    // The last word is joined with "or", the ones before it with commas: two words give "a or b",
    // and a single word stands alone.
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// The tokens keep the order of the entries, so a token's place in the result is also its entry
// number.
std::vector<std::string> Tokens(const DialogChoice& choice) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < choice.entries.size(); ++i) tokens.emplace_back(TokenOf(choice, static_cast<int>(i)));
    return tokens;
}

// The separator is left out while the text is still empty, so it stands between words and not in
// front of the first.
std::string Joined(const std::vector<std::string>& words, std::string_view between) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : std::string(between)) + word;
    return text;
}

bool SameLetters(std::string_view a, std::string_view b) {
    // The four-iterator form makes words of different lengths unequal. The casts are needed
    // because tolower is undefined for a negative char.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A list's entries for its option's help: "none, fs (Floyd-Steinberg, the
// default) or ordered", the label where it says more than the word.
std::string EntriesHelp(const DialogChoice& choice) {
    // A row that brings its own summary in `words` shows that instead of its entries, with only
    // the default's token added.
    if (!choice.words.empty())
        return std::string(choice.words) + ", " + std::string(TokenOf(choice, choice.defaultEntry)) + " the default";
    std::vector<std::string> words;
    for (std::size_t i = 0; i < choice.entries.size(); ++i) {
        const ChoiceEntry& entry = choice.entries[i];
        std::string word(TokenOf(choice, static_cast<int>(i)));
        std::vector<std::string> notes;
        // A label "Ordered" beside the token "ordered" would tell the reader nothing new, so only
        // a label that differs by more than case becomes a note.
        if (!SameLetters(entry.label, word)) notes.emplace_back(entry.label);
        if (static_cast<int>(i) == choice.defaultEntry) notes.emplace_back("the default");
        // Label and default share one pair of brackets, the label first.
        if (!notes.empty()) word += " (" + Joined(notes, ", ") + ")";
        words.push_back(word);
    }
    return Listed(words);
}

// The words a refusal names: the row's summary, else every token.
std::string TokensNamed(const DialogChoice& choice) {
    // StoreChoice and --display both take their refusal from here, so a wrong word is answered
    // alike for either.
    return choice.words.empty() ? Listed(Tokens(choice)) : std::string(choice.words);
}

// The value's placeholder of a list's option: its label's first letter.
std::string Placeholder(const DialogChoice& choice) {
    // The & in a dialog label marks its access key and is no part of the name: "&Dither" gives D.
    // A label with no other character falls back to V.
    for (char c : choice.label)
        if (c != '&') return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return "V";
}

// `text` in lines of at most `width` characters, broken between words.
std::string Wrapped(std::string_view text, std::size_t width) {
    std::string lines, line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word = text.substr(at, space == std::string_view::npos ? text.npos : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        // The 1 counts the space before the word. At width 10, "read the" has 8 characters and
        // "pictures" 8 more: 8 + 1 + 8 = 17, so a new line starts. A word longer than the width
        // gets a line of its own and is not cut.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    // The last line carries no line break; OptionsHelp adds it after each option.
    return lines + line;
}

// Option texts start after 19 characters, which leaves 80 - 19 = 61 for each wrapped line. The
// hand-written help texts carry their own breaks and are not wrapped, so a change to them has to
// keep that width by hand.
constexpr std::size_t kTextColumn = 19;
constexpr std::size_t kLineWidth = 80;

std::string ChoiceHelp(const DialogChoice& choice) {
    // The row that loads the module explains what the module does; each of the others starts by
    // naming the option it depends on.
    std::string text = choice.control == kModuleChoice
                           ? "convert with the quality module HAMX.4QE instead (an optimised palette and "
                             "searched codes); "
                           : "(with " + std::string(QualityChoice(kModuleChoice).option) + ") ";
    text += choice.help;
    // A check box takes no value, so only a list explains its placeholder and entries.
    if (choice.kind == ChoiceKind::List) text += "; " + Placeholder(choice) + ": " + EntriesHelp(choice);
    return Wrapped(text, kLineWidth - kTextColumn);
}

Refusal StoreChoice(ReadOptions& options, const DialogChoice& choice, const OptionValue& value) {
    // A ticked box is stored as 1, the number main compares with when it asks for HAM8. A list
    // stores the index of its entry. Giving the option again overwrites the earlier choice.
    if (choice.kind == ChoiceKind::CheckBox) {
        options.exports.choices[choice.control] = 1;
        return {};
    }
    // A missing value and an unknown word both end up as no entry and get the same refusal, which
    // lists the accepted words.
    const auto entry = value ? EntryNamed(choice, *value) : std::nullopt;
    if (!entry) return std::string(choice.option) + " needs " + TokensNamed(choice);
    options.exports.choices[choice.control] = *entry;
    return {};
}

// The options before the quality module's and after them, in the order
// of the help.
const Option kGeneralOptions[] = {
    {"-o", "--output", "OUTPUT", kExport,
     "the output file (one input; \\ separates directories); a\n"
     "name with another extension is offered back with .HAM (the\n"
     "quality module also keeps .iff and .ilbm); a name ending in\n"
     "/ is a directory, as --output-dir",
     [](ReadOptions& o, const std::string&, const OptionValue& value) {
         return StoreWord(o.exports.output, "-o", value, "a file name");  // said so for --output too
     }},
    {"--output-dir", "", "DIR", kExport,
     "write each output into DIR under its default name; DIR is\n"
     "made when missing (its parent must exist)",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.exports.outputDir, spelled, value, "a directory");
     }},
    {"--skip-existing", "", "", kExport,
     "skip each input whose output exists already, so that a\n"
     "run again converts only what is new",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.skipExisting = true;
         return {};
     }},
    {"--keep-orientation", "", "", kExport | kView,
     "the pixels as stored, not turned upright as the picture's\n"
     "EXIF orientation says",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         // Written into the arguments of both commands, because a store function is not told which
         // command is being read; main then passes on only one of them. The other options shared
         // by export and view do the same.
         o.exports.keepOrientation = o.view.keepOrientation = true;
         return {};
     }},
    {"--keep-scaled", "", "FILE.png", kExport,
     "also write the picture the module is given (turned and\n"
     "scaled) as a PNG; one input only",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.exports.keepScaled, spelled, value, "a file name");
     }},
    {"--interlace", "", "", kExport,
     "write an interlaced picture; --no-interlace a normal one\n"
     "(default: interlaced when the picture is taller than wide)",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         // Three states matter: an option never given leaves interlace unset, which the default by
         // picture shape needs. Of --interlace and --no-interlace, the later one wins.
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
    {"--quiet", "-q", "", kExport | kView, "print nothing but errors (view: and the PSNR)",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.exports.quiet = o.view.quiet = true;
         return {};
     }},
    {"--jobs", "-j", "N", kExport, "run up to N exports at once, each in its own process",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         // The upper bound equals kMostChildren in host/cli/interrupt.cpp, the number of children
         // a signal can be passed on to. Raise both together, or some exports would not hear of a
         // signal.
         const auto jobs = NumberBetween(value, 1, 256);
         if (!jobs) return "--jobs needs a number from 1 to 256";
         o.exports.jobs = *jobs;
         return {};
     }},
    {"--threads", "", "N", kExport,
     "threads for each export, 0 to 32; 0 (the default, unless\n"
     "$HAM4Q_THREADS says otherwise) lets the module choose:\n"
     "one per 256 columns, at most one fewer than the free\n"
     "cores and ten; with --encoder one per core of the\n"
     "affinity mask; one up to 320 x 256 pixels (with\n"
     "--encoder, fast only); shared out with --jobs.  The file is\n"
     "the same for any N.  A bad $HAM4Q_THREADS is warned about\n"
     "(above 32: 32; no number: the default)",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         // 0 is a valid number here and is stored as such; that differs from leaving the option
         // out, which keeps threads unset.
         const auto threads = NumberBetween(value, 0, kMostThreads);
         if (!threads) return "--threads needs a number from 0 to " + std::to_string(kMostThreads);
         o.exports.threads = *threads;
         return {};
     }},
};

const Option kScreenAndViewOptions[] = {
    {"--max-pixels", "", "N", kExport | kView,
     "read pictures of at most N pixels (default 268435456,\n"
     "16384 x 16384; the module takes up to 32767 x 32767)",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         const auto pixels = MaxPixels(value);
         if (!pixels) return kMaxPixelsUsage;
         o.exports.limits.maxPixels = o.view.limits.maxPixels = *pixels;
         return {};
     }},
    // The Screen row's option: a screen's name, read for both modules.
    {"--mode", "", "NAME", kExport | kView,
     "scale the picture to a screen ('ham4q modes' lists\n"
     "them), with its pixel aspect; the quality module also\n"
     "writes the screen's aspect and mode id",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.mode, spelled, value, "a screen's name ('ham4q modes' lists them)");
     }},
    {"--size", "", "WxH", kExport | kView,
     "scale to W x H pixels instead (square pixels, or the\n"
     "pixels of --mode when both are given)",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.size, spelled, value, "WIDTHxHEIGHT");
     }},
    {"--fit", "", "F", kExport | kView,
     "pad (default: the whole picture, black around it), crop (the\n"
     "screen filled, the overflow cut at the centre) or stretch",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.screen.fit, spelled, value, "pad, crop or stretch");
     }},
    // view's options; its help tells them in its text.
    {"-o", "--output", "PREVIEW.png", kView, "",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         // The -o in the general table is marked for export only, so a lookup for view passes it
         // by and arrives here.
         return StoreWord(o.view.output, spelled, value, "a file name");
     }},
    {"--compare", "", "SOURCE", kView, "",
     [](ReadOptions& o, const std::string& spelled, const OptionValue& value) {
         return StoreWord(o.view.compare, spelled, value, "a file name");
     }},
    // The chip set a file is shown as: the entries of the Display row.
    {"--display", "", "C", kView, "",
     [](ReadOptions& o, const std::string&, const OptionValue& value) -> Refusal {
         // Taking the words from the dialog row keeps view's spellings the same as those of the
         // module's own choice.
         const DialogChoice& row = QualityChoice(idcDisplay);
         const auto entry = value ? EntryNamed(row, *value) : std::nullopt;
         if (!entry) return std::string(row.option) + " needs " + TokensNamed(row);
         // It is the entry's value, not its index, that has to match a ChipSet enumerator.
         // ViewHelp relies on the same match when it looks for the entry of a chip set.
         o.view.display = static_cast<display::ChipSet>(row.entries[static_cast<std::size_t>(*entry)].value);
         return {};
     }},
    {"--aspect", "", "", kView, "",
     [](ReadOptions& o, const std::string&, const OptionValue&) -> Refusal {
         o.view.aspect = true;
         return {};
     }},
};

bool HandWritten(std::string_view name) {
    // An option that only view takes does not count: --display stands in this table for view, yet
    // the Display row must still become an option of export.
    for (const Option& option : kScreenAndViewOptions)
        if (option.name == name && (option.commands & kExport)) return true;
    for (const Option& option : kGeneralOptions)
        if (option.name == name) return true;
    return false;
}

// The quality module's rows that are options of their own, the one that
// loads the module first.
std::vector<const DialogChoice*> ChoiceRows() {
    // This row comes first because ChoicesSynopsis opens its bracket on the first piece, and the
    // help should explain the module before the options that need it.
    std::vector<const DialogChoice*> rows = {&QualityChoice(kModuleChoice)};
    // The loop variable is a reference, so the stored pointers lead into the table and not to a
    // copy that ends with each turn.
    for (const DialogChoice& choice : kQualityChoices)
        if (choice.control != kModuleChoice && !HandWritten(choice.option)) rows.push_back(&choice);
    return rows;
}

// Every option, in the order of the help.
const std::vector<Option>& Options() {
    // The tables above are constants, made before main without memory;
    // the choices' texts are made on the first call, inside the command.
    static std::deque<std::string> texts;
    // Built once; the pointers FindOption returns stay valid because this vector does not change
    // afterwards. The texts sit in a deque because adding to its end leaves earlier strings where
    // they are, while a vector could move them and break the views already taken.
    static const std::vector<Option> options = [] {
        std::vector<Option> all(std::begin(kGeneralOptions), std::end(kGeneralOptions));
        for (const DialogChoice* choice : ChoiceRows()) {
            // emplace_back returns the string stored in the deque, so the help view points there
            // and not at ChoiceHelp's temporary result.
            Option option{choice->option, "", "", kExport, texts.emplace_back(ChoiceHelp(*choice))};
            // Only a list gets a placeholder. A check box keeps the empty argument and so is
            // parsed as a switch.
            if (choice->kind == ChoiceKind::List) option.argument = texts.emplace_back(Placeholder(*choice));
            option.choice = choice;
            all.push_back(option);
        }
        // Added last so that the help shows the quality module's options between the general ones
        // and those for the screen.
        all.insert(all.end(), std::begin(kScreenAndViewOptions), std::end(kScreenAndViewOptions));
        return all;
    }();
    return options;
}

const Option* FindOption(Command command, std::string_view spelled) {
    // The command is tested together with the spelling, so an option of the other command counts
    // as unknown and gives null.
    for (const Option& option : Options())
        if ((option.commands & command) && option.SpelledAs(spelled)) return &option;
    return nullptr;
}

// The quality module's options in a synopsis: "[--encoder" with its words,
// "[--ham8]", ..., the last with the bracket that closes the first.
std::vector<std::string> ChoicesSynopsis() {
    std::vector<std::string> pieces;
    for (const DialogChoice* choice : ChoiceRows()) {
        std::string piece = "[" + std::string(choice->option);
        // The synopsis spells out the tokens, "a|b|c", unless the row has a summary; then its
        // words are not a plain list of tokens and the placeholder stands for them.
        if (choice->kind == ChoiceKind::List)
            piece += " " + (choice->words.empty() ? Joined(Tokens(*choice), "|") : Placeholder(*choice));
        // The module option's bracket stays open, because the options after it are only valid
        // together with it.
        pieces.push_back(choice->control == kModuleChoice ? piece : piece + "]");
    }
    // Closes the bracket left open above. Were the module's row the only one, this would simply
    // close its own piece.
    pieces.back() += "]";
    return pieces;
}

// A synopsis: `first`, then the pieces, lines broken between pieces and
// continued under `indent` spaces.
std::string Synopsis(const std::string& first, const std::vector<std::string>& pieces, std::size_t indent) {
    std::string text, line = first;
    for (const auto& piece : pieces) {
        // A piece is never split: the line is ended before a piece that would take it past 80
        // characters.
        if (line.size() + 1 + piece.size() > kLineWidth) {
            text += line + "\n";
            // Each piece brings its own leading space, hence indent - 1; indent must be at least
            // 1. "usage: ham4q export" has 19 characters, so with indent 20 the continued lines
            // start right under INPUT.
            line = std::string(indent - 1, ' ');
        }
        line += " " + piece;
    }
    return text + line + "\n";
}

std::vector<std::string> ExportSynopsis() {
    // This list is kept by hand beside kGeneralOptions, so an option added to or removed from that
    // table has to be changed here too.
    std::vector<std::string> pieces = {"INPUT...",
                                       "[-o OUTPUT | --output-dir DIR]",
                                       "[--skip-existing]",
                                       "[--interlace | --no-interlace]",
                                       "[--yes]",
                                       "[--quiet]",
                                       "[--jobs N]",
                                       "[--threads N]",
                                       "[--keep-orientation]",
                                       "[--keep-scaled FILE.png]"};
    // The choices come from the dialog rows and need no care here; they go where the help lists
    // them, before the screen options.
    for (auto& piece : ChoicesSynopsis()) pieces.push_back(piece);
    for (const char* piece : {"[--mode NAME]", "[--size WxH]", "[--fit pad|crop|stretch]", "[--max-pixels N]"})
        pieces.emplace_back(piece);
    return pieces;
}

// Offers the Display row's tokens as alternatives, so a new chip set entry shows up in view's
// synopsis by itself.
std::string DisplaySynopsis() {
    return "[" + std::string(QualityChoice(idcDisplay).option) + " " + Joined(Tokens(QualityChoice(idcDisplay)), "|") +
           "]";
}

std::vector<std::string> ViewSynopsis() {
    // The bracket opened at --compare closes only after --keep-orientation, since main refuses the
    // screen options and --keep-orientation for view without --compare. Keep these pieces together
    // and in this order.
    return {"FILE.ham",  "[-o PREVIEW.png]",      "[--compare SOURCE", "[--mode NAME]", "[--size WxH]",
            "[--fit F]", "[--keep-orientation]]", DisplaySynopsis(),   "[--aspect]",    "[--yes]",
            "[--quiet]", "[--max-pixels N]"};
}

}  // namespace

std::vector<Word> SplitWords(const std::vector<std::string>& args) {
    std::vector<Word> words;
    // After "--" each later word is an operand, even one that starts with a dash, so a file named
    // -x.png can be given.
    bool optionsEnded = false;
    for (const auto& arg : args) {
        // A lone "-" is an operand because it names standard input. The length test comes before
        // arg[0], so an empty argument is an operand too and its first character is not looked at.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            words.push_back({arg, Word::Kind::Operand});
        } else if (arg == "--") {
            // The "--" itself is dropped and reaches no command.
            optionsEnded = true;
        } else if (std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Split at the first equals sign: --output=a=b.ham gives --output and a=b.ham. This
            // holds for two dashes only; -o=x stays one word, which no option is spelled as.
            words.push_back({arg.substr(0, equals), Word::Kind::Option});
            // Added even when nothing follows the equals sign, so that --yes= is still noticed as
            // a switch that was given a value.
            words.push_back({arg.substr(equals + 1), Word::Kind::AttachedValue});
        } else {
            words.push_back({arg, Word::Kind::Option});
        }
    }
    return words;
}

// `entry` must be an index into the row's entries; it is not checked. The view returned belongs to
// the row.
std::string_view TokenOf(const DialogChoice& choice, int entry) {
    return choice.entries[static_cast<std::size_t>(entry)].token;
}

// A row whose words carry a parameter ("rows:K") reads it here, in a case
// of its own; the others are one of their entries' tokens.
std::optional<int> EntryNamed(const DialogChoice& choice, std::string_view word) { return choice.EntryOf(word); }

Refusal ReadCommandLine(Command command, const std::vector<std::string>& args, ReadOptions& options,
                        const std::function<Refusal(const std::string&)>& operand) {
    // Reads from left to right and stops at the first refusal. What was stored before it stays in
    // `options`, so a caller that gets a refusal should not go on to use them.
    WordReader words(args);
    while (!words.Done()) {
        const Word word = words.Next();
        if (word.kind == Word::Kind::Operand) {
            // The caller decides what an operand means: export collects inputs, while view refuses
            // a second file.
            if (Refusal refused = operand(word.text)) return refused;
            continue;
        }
        const Option* option = FindOption(command, word.text);
        // A value left unread here would come up on the next turn and be looked up as if it were
        // an option.
        if ((!option || !option->TakesValue()) && words.ValueAttached()) return word.text + " takes no value";
        if (!option) return "unknown option " + word.text;
        // A switch and an option whose value is missing both pass on nullopt; the functions that
        // need a value refuse it themselves.
        const OptionValue value = option->TakesValue() ? words.Value() : std::nullopt;
        Refusal refused =
            option->choice ? StoreChoice(options, *option->choice, value) : option->store(options, word.text, value);
        if (refused) return refused;
    }
    // An empty Refusal means that the whole line was accepted.
    return {};
}

// Does more than check: where a rule leaves an unmentioned choice only some entries, the fitting
// one is added to the map. main looks up the HAM8 choice and picks the screen afterwards, so it
// works on the completed choices.
Refusal CheckQualityChoices(ExportArguments& arguments) {
    std::map<int, int>& chosen = arguments.choices;
    // The map is ordered by control number, so the message names the lowest control given, which
    // need not be the option typed first.
    if (!chosen.contains(kModuleChoice) && !chosen.empty())
        return std::string(QualityChoice(chosen.begin()->first).option) + " needs " +
               std::string(QualityChoice(kModuleChoice).option);
    // A rule says that when `control` has `entry`, `otherControl` may not have `otherEntry`. It
    // applies only if the first choice is in the map with exactly that entry.
    for (const ChoiceRule& rule : kQualityRules) {
        const auto given = chosen.find(rule.control);
        if (given == chosen.end() || given->second != rule.entry) continue;
        const DialogChoice& other = QualityChoice(rule.otherControl);
        if (const auto otherGiven = chosen.find(rule.otherControl); otherGiven != chosen.end()) {
            if (otherGiven->second == rule.otherEntry)
                return std::string(other.option) + " " + std::string(TokenOf(other, rule.otherEntry)) + ": " +
                       std::string(rule.why);
            continue;
        }
        // Not given: the default, unless the rule refuses it; then the
        // first entry it leaves.
        int entry = other.defaultEntry;
        // Runs only when the default is the refused entry. With both at 0, i = 0 is passed over, i
        // = 1 becomes the entry, and the loop ends because the two now differ.
        for (int i = 0; entry == rule.otherEntry && i < static_cast<int>(other.entries.size()); ++i)
            if (i != rule.otherEntry) entry = i;
        // Stored as if the user had given it, so the rules after this one see the entry and the
        // order of kQualityRules matters.
        chosen[rule.otherControl] = entry;
    }
    return {};
}

std::string OptionsHelp(Command command) {
    std::string text;
    for (const Option& option : Options()) {
        // An option without help text still works on the command line; it is only left out of this
        // list.
        if (!(option.commands & command) || option.help.empty()) continue;
        std::string label = "  " + std::string(option.name);
        // A long alias such as --output is accepted but not shown.
        if (option.alias.size() == 2) label += ", " + std::string(option.alias);  // -y, -q, -j
        // The finished label's width decides the layout below: "  --yes, -y" has 11 characters and
        // gets 8 spaces, while "  --keep-orientation" has 20, more than the 19 of the column, and
        // its text moves to the next line.
        if (option.TakesValue()) label += " " + std::string(option.argument);
        // A label as wide as the column puts its text on the next line.
        text += label.size() < kTextColumn ? label + std::string(kTextColumn - label.size(), ' ')
                                           : label + "\n" + std::string(kTextColumn, ' ');
        // Each line break inside a help text is followed by 19 spaces, so the texts in the tables
        // carry no indentation themselves.
        for (char c : option.help) text += c == '\n' ? "\n" + std::string(kTextColumn, ' ') : std::string(1, c);
        text += "\n";
    }
    return text;
}

std::string UsageText() {
    // "  export" has 8 characters, so indent 9 puts continued lines under its first piece. The
    // exit statuses are plain text here and must be changed along with the codes; the four signal
    // numbers are 128 plus 2, 15, 1 and 13.
    return "usage: ham4q [--module PATH] COMMAND [ARGS]\n"
           "\n"
           "commands:\n" +
           Synopsis("  export", ExportSynopsis(), 9) +
           "                  convert pictures to HAM6 ILBM files (INPUT's name with .ham)\n"
           "  modes           list the screen modes --mode takes\n" +
           Synopsis("  view", ViewSynopsis(), 16) +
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
           "exit status: 0 done (inputs skipped included); 1 stopped (No, Cancel, an\n"
           "existing file without --yes, or a file error); 2 usage error, unreadable or\n"
           "damaged input or an output name refused before exporting; 3 the module cannot\n"
           "convert the image; 4 not enough memory; 128+N ended by signal N (130 Ctrl-C,\n"
           "143 SIGTERM, 129 SIGHUP, 141 SIGPIPE).  Of a batch, the highest status of its\n"
           "inputs.\n";
}

std::string ExportHelp() {
    // Only the synopsis and the option list are generated; the paragraphs around them describe
    // behaviour and have to follow it by hand.
    return Synopsis("usage: ham4q export", ExportSynopsis(), 20) +
           "\n"
           "Converts each INPUT (PNG, JPEG, BMP, GIF, TGA, PSD, PNM, TIFF, WebP, HEIF/AVIF,\n"
           "JPEG 2000, JPEG XL) to an Amiga HAM6 IFF ILBM file.  Without -o the output is\n"
           "the input's name with its last extension replaced by .ham, in the input's\n"
           "directory (a.b.png -> a.b.ham), or in --output-dir.  INPUT - reads the picture\n"
           "from standard input and needs -o.  A picture whose EXIF orientation turns it\n"
           "is exported upright.  An INPUT that is an IFF ILBM file is skipped, so that a\n"
           "folder can be converted again with *.  Two inputs that would write one file,\n"
           "an output that is an input (by name, link or hard link), names with * or ?,\n"
           "and -o - (standard output is not supported) are refused before anything is\n"
           "exported.\n" +
           OptionsHelp(kExport) +
           "On a terminal questions are asked there; otherwise they take their default\n"
           "answer, except that an existing file is only replaced with --yes (the export\n"
           "then says \"(replaced)\" instead of the question).  A replaced file keeps its\n"
           "permissions (and owner, where allowed); a link keeps pointing to the file that\n"
           "gets the picture.  With --jobs on a terminal, --yes is needed to run exports\n"
           "side by side.  Of several inputs, the last lines name each input that was\n"
           "skipped or not exported, and why.\n";
}

std::string ViewHelp() {
    const DialogChoice& row = QualityChoice(idcDisplay);
    // Finds the entry whose value is the given chip set, so the help does not depend on the order
    // of the row; entry 0 is used if none matches.
    const auto entryOf = [&](display::ChipSet chips) {
        for (std::size_t i = 0; i < row.entries.size(); ++i)
            if (row.entries[i].value == static_cast<int>(chips)) return static_cast<int>(i);
        return 0;
    };
    const int ocs = entryOf(display::ChipSet::Ocs), aga = entryOf(display::ChipSet::Aga);
    // "  --display ocs   OCS/ECS", the label under the text of the lines after.
    constexpr std::size_t kLabelColumn = 18;
    const auto line = [&](int entry) {
        std::string head = "  " + std::string(row.option) + " " + std::string(TokenOf(row, entry));
        // Pads the head to 18 characters: "  --display ocs" has 15 and gets 3 spaces. The min
        // keeps at least one space after a longer head and keeps the unsigned subtraction from
        // wrapping round.
        return head + std::string(kLabelColumn - std::min(kLabelColumn - 1, head.size()), ' ') +
               std::string(row.entries[static_cast<std::size_t>(entry)].label);
    };
    // The reason of the first quality rule is quoted in the middle of a sentence about HAM8, so
    // kQualityRules[0] has to remain the rule whose words fit there.
    return Synopsis("usage: ham4q view", ViewSynopsis(), 27) +
           "\n"
           "Decodes a HAM6 or HAM8 ILBM file (uncompressed or ByteRun1) and writes the\n"
           "picture as a PNG (default: FILE's whole name with .png after it,\n"
           "photo.ham -> photo.ham.png, never the picture the file was made from), as the\n"
           "chip set shows it.  -o takes a name ending in .png (or without extension);\n"
           "-o - is refused.  --compare prints the PSNR against SOURCE under that chip set;\n"
           "SOURCE is first turned upright and, with --mode, --size and --fit, scaled as\n"
           "export scaled it.\n" +
           line(ocs) +
           " (the default for HAM6): 4 bits a gun, level l shows as\n"
           "                  17*l (0 to 255); a base colour is the top nibble of each CMAP\n"
           "                  byte, a modify code sets its gun to its level\n" +
           line(aga) + " (always for HAM8; " + std::string(kQualityRules[0].why) +
           "): 8 bits a gun; a base\n"
           "                  colour is the CMAP bytes as they stand; a HAM6 modify sets its\n"
           "                  gun to 17*l, a HAM8 one replaces the top 6 bits and keeps the\n"
           "                  low 2\n"
           "Each row starts from colour 0, the background.\n"
           "--aspect scales the preview by the file's pixel aspect, as a screen of its mode\n"
           "shows it.  The screen mode named by the file's CAMG is printed.  --quiet\n"
           "prints nothing but errors and the PSNR.\n"
           "An existing PNG is replaced only with --yes (or a Yes on a terminal), and never\n"
           "the file read or compared with.  --max-pixels N: as for export, for SOURCE.\n";
}

// These three texts are fixed and use nothing from the option tables, since their commands take no
// options beyond the help itself.
const char* const kModesHelp =
    "usage: ham4q modes\n\nLists the screens --mode takes: each one's size, chip sets, pixel aspect and\n"
    "CAMG mode id.\n";
const char* const kAboutHelp = "usage: ham4q about\n\nShows the module's About box.\n";
const char* const kInfoHelp =
    "usage: ham4q info [MODULE]\n\nPrints a module's name and description, version block,\n"
    "registration resources and exports with their ordinals, without loading it.\n";

// main asks this before a command's options are read, so help appears even when the rest of the
// line would be refused. Whole words are compared without regard to their place: in "-o --help"
// the second word still asks for help.
bool WantsHelp(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

}  // namespace ham4q::cli
