// The options of `ham4q export` and `ham4q view`: how each is spelled,
// read and told in the help, the quality module's made from its dialog's
// choices (contract/quality_choices.h); and the commands' help texts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contract/quality_choices.h"
#include "host/cli/export_command.h"
#include "host/cli/screen_choice.h"
#include "host/cli/view_command.h"

namespace ham4q::cli {

// The words of a command line as options, their values and operands:
// "--name=value" is the option with its value, "--" ends the options, and
// "-" alone is an operand (standard input).
struct Word {
    enum class Kind { Option, AttachedValue, Operand };
    std::string text;
    Kind kind;
};
std::vector<Word> SplitWords(const std::vector<std::string>& args);

// The commands that take options.
enum Command : unsigned { kExport = 1, kView = 2 };

// A command line's options as they are read, before the checks that
// look at several of them.
struct ReadOptions {
    ExportArguments exports;
    ScreenOptions screen;
    ViewArguments view;
};

// Why an option or operand is refused; empty when it is taken.
using Refusal = std::optional<std::string>;

// Reads a command's words into `options`, handing each operand to
// `operand`; why the command line is refused, or nothing.
Refusal ReadCommandLine(Command command, const std::vector<std::string>& args, ReadOptions& options,
                        const std::function<Refusal(const std::string&)>& operand);

// The quality choices given, checked: each needs --encoder, and no two
// that a rule keeps apart; an entry a rule leaves alone for a choice not
// given is filled in ("--ham8": Display AGA).
Refusal CheckQualityChoices(ExportArguments& arguments);

// The command line's word for a row's entry and the entry of a word,
// through the row's own reading where its words carry a parameter.
std::string_view TokenOf(const DialogChoice& choice, int entry);
std::optional<int> EntryNamed(const DialogChoice& choice, std::string_view word);

// The list of a command's options in its help: the name and argument in
// a column of their own, the help text beside them.
std::string OptionsHelp(Command command);

// ham4q --help, export --help, view --help and the other commands'.
std::string UsageText();
std::string ExportHelp();
std::string ViewHelp();
extern const char* const kModesHelp;
extern const char* const kAboutHelp;
extern const char* const kInfoHelp;

bool WantsHelp(const std::vector<std::string>& args);

}  // namespace ham4q::cli
