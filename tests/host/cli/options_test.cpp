// The command's options as read from its words: the quality module's,
// made from its dialog's choices, their refusals and the rules between
// them, and the help that tells them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "contract/quality_choices.h"
#include "host/cli/options.h"

namespace {

using namespace ham4q;
using namespace ham4q::cli;

std::string Spelled(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// The words read as `export` reads them, the quality choices then checked:
// the refusal, or empty and `choices` as they reach the module.
std::string Read(const std::vector<std::string>& args, std::map<int, int>& choices) {
    ReadOptions options;
    Refusal refused = ReadCommandLine(kExport, args, options, [](const std::string&) { return Refusal{}; });
    if (!refused) refused = CheckQualityChoices(options.exports);
    choices = options.exports.choices;
    return refused.value_or("");
}

// Every entry of every row the command takes as an option of its own is
// its token, as a word and after '='; a check box is a switch.
TEST(QualityOptions, EachEntryOfEachRowIsItsToken) {
    const std::string encoder(QualityChoice(idcQuality).option);
    for (const DialogChoice& choice : kQualityChoices) {
        if (choice.control == idcScreen) continue;  // --mode reads a screen's name for both modules
        for (std::size_t i = 0; i < choice.entries.size(); ++i) {
            std::vector<std::string> args = {"a.png", encoder, "good", std::string(choice.option)};
            if (choice.kind == ChoiceKind::List)
                args.back() += "=" + std::string(choice.entries[i].token);
            else if (i == 0)
                continue;  // an unticked box is no word
            if (choice.control == idcQuality) args.erase(args.begin() + 1, args.begin() + 3);
            std::map<int, int> choices;
            const std::string refused = Read(args, choices);
            EXPECT_EQ(refused, "") << Spelled(args);
            EXPECT_EQ(choices.count(choice.control), 1u) << Spelled(args) << ": nothing chosen";
            if (choices.count(choice.control)) {
                EXPECT_EQ(choices[choice.control], static_cast<int>(i))
                    << Spelled(args) << ": expected entry " << i << ", got " << choices[choice.control];
            }
        }
    }
}

TEST(QualityOptions, RefusalsAndRules) {
    struct Case {
        std::vector<std::string> args;
        std::string refusal;         // empty: taken
        std::map<int, int> choices;  // what reaches the module when taken
    };
    const Case cases[] = {
        {{"a.png"}, "", {}},
        {{"a.png", "--encoder", "fast"}, "", {{idcQuality, 0}}},
        {{"a.png", "--ham8"}, "--ham8 needs --encoder", {}},
        {{"a.png", "--dither", "none"}, "--dither needs --encoder", {}},
        {{"a.png", "--compress", "--display", "aga"}, "--compress needs --encoder", {}},
        {{"a.png", "--encoder", "perfect"}, "--encoder needs fast, good or best", {}},
        {{"a.png", "--encoder"}, "--encoder needs fast, good or best", {}},
        {{"a.png", "--encoder", "good", "--dither", "FS"},
         "--dither needs none, fs, ordered, sierra, atkinson, jjn or seen",
         {}},
        {{"a.png", "--encoder", "good", "--display", "ecs"}, "--display needs ocs or aga", {}},
        {{"a.png", "--encoder", "good", "--ham8=on"}, "--ham8 takes no value", {}},
        // HAM8 is AGA: OCS refused, AGA taken, and AGA when none is given.
        {{"a.png", "--encoder", "good", "--ham8", "--display", "ocs"}, "--display ocs: OCS has no HAM8", {}},
        {{"a.png", "--display=ocs", "--ham8", "--encoder", "best"}, "--display ocs: OCS has no HAM8", {}},
        {{"a.png", "--encoder", "good", "--ham8", "--display", "aga"},
         "",
         {{idcQuality, 1}, {idcHam8, 1}, {idcDisplay, 1}}},
        {{"a.png", "--encoder", "good", "--ham8"}, "", {{idcQuality, 1}, {idcHam8, 1}, {idcDisplay, 1}}},
        {{"a.png", "--encoder", "good", "--display", "ocs"}, "", {{idcQuality, 1}, {idcDisplay, 0}}},
        {{"a.png", "--encoder", "best", "--dither", "ordered", "--compress", "--encoder", "fast"},
         "",
         {{idcQuality, 0}, {idcDither, 2}, {idcCompress, 1}}},
    };
    for (const Case& c : cases) {
        std::map<int, int> choices;
        const std::string refused = Read(c.args, choices);
        EXPECT_EQ(refused, c.refusal) << Spelled(c.args) << ": expected \"" << c.refusal << "\", got \"" << refused
                                      << "\"";
        if (c.refusal.empty() && refused.empty()) {
            std::ostringstream got;
            for (const auto& [control, entry] : choices) got << control << ":" << entry << " ";
            EXPECT_EQ(choices, c.choices) << Spelled(c.args) << ": got " << got.str();
        }
    }
}

TEST(QualityOptions, ViewTakesTheDisplayRowsEntries) {
    struct Case {
        std::string word;
        std::optional<display::ChipSet> chips;  // none: refused
    };
    for (const Case& c : {Case{"ocs", display::ChipSet::Ocs}, Case{"aga", display::ChipSet::Aga},
                          Case{"ecs", std::nullopt}, Case{"", std::nullopt}}) {
        ReadOptions options;
        const Refusal refused = ReadCommandLine(kView, {"a.ham", "--display=" + c.word}, options,
                                                [](const std::string&) { return Refusal{}; });
        EXPECT_EQ(refused.has_value(), !c.chips) << "--display=" << c.word;
        if (c.chips) {
            EXPECT_EQ(options.view.display, c.chips) << "--display=" << c.word;
        } else if (refused) {
            EXPECT_EQ(*refused, "--display needs ocs or aga") << "--display=" << c.word;
        }
    }
}

// The help tells every row's option with each of its words, in lines of
// at most 80 columns.
TEST(QualityOptions, TheHelpTellsEachRowAndItsWords) {
    struct Text {
        const char* name;
        std::string text;
    };
    for (const Text& help : {Text{"ham4q --help", UsageText()}, Text{"ham4q export --help", ExportHelp()}}) {
        for (const DialogChoice& choice : kQualityChoices) {
            if (choice.control == idcScreen) continue;
            std::string synopsis = "[" + std::string(choice.option);
            if (choice.kind == ChoiceKind::List && !choice.words.empty()) {
                synopsis += " ";  // a placeholder: the words are said in the option's help
            } else if (choice.kind == ChoiceKind::List) {
                synopsis += " ";
                for (std::size_t i = 0; i < choice.entries.size(); ++i)
                    synopsis += (i ? "|" : "") + std::string(choice.entries[i].token);
            }
            EXPECT_NE(help.text.find(synopsis), std::string::npos)
                << help.name << ": expected \"" << synopsis << "\" in\n"
                << help.text;
        }
        std::istringstream lines(help.text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << help.name << ": a line past 80 columns: " << line;
    }
    const std::string options = OptionsHelp(kExport);
    for (const DialogChoice& choice : kQualityChoices) {
        if (choice.control == idcScreen) continue;
        EXPECT_NE(options.find("  " + std::string(choice.option)), std::string::npos) << choice.option;
        if (!choice.words.empty()) {
            // Help text is wrapped: compare it with its line breaks and indents taken out.
            std::string flat;
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] == '\n') {
                    while (i + 1 < options.size() && options[i + 1] == ' ') ++i;
                    flat += ' ';
                } else {
                    flat += options[i];
                }
            }
            EXPECT_NE(flat.find(std::string(choice.words)), std::string::npos)
                << choice.option << ": expected " << choice.words << " in\n"
                << options;
            continue;
        }
        for (const ChoiceEntry& entry : choice.entries)
            if (choice.kind == ChoiceKind::List) {
                EXPECT_NE(options.find(std::string(entry.token)), std::string::npos)
                    << choice.option << ": expected " << entry.token << " in\n"
                    << options;
            }
    }
    EXPECT_NE(ViewHelp().find("[--display ocs|aga]"), std::string::npos) << ViewHelp();
}

// docs/command.md lists the quality options: every row's option and every
// one of its words stands in that page's table, so the page cannot fall
// behind the choices the module declares.
TEST(QualityOptions, TheCommandsPageNamesEveryRowAndItsWords) {
    std::ifstream page(HAM4Q_SOURCE_DIR "/docs/command.md");
    ASSERT_TRUE(page) << "docs/command.md";
    const std::string text{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
    for (const DialogChoice& choice : kQualityChoices) {
        const std::string option = choice.control == idcScreen ? "--mode" : std::string(choice.option);
        EXPECT_NE(text.find("| `" + option), std::string::npos) << option << " has no row in docs/command.md";
        if (choice.kind != ChoiceKind::List || choice.control == idcScreen) continue;
        // A row that names its words in short (rows:1 to rows:16) shows the
        // first and last of a run of numbered words.
        const auto numbered = [](const ChoiceEntry& entry) { return entry.token.find(':') != std::string_view::npos; };
        for (std::size_t i = 0; i < choice.entries.size(); ++i) {
            const ChoiceEntry& entry = choice.entries[i];
            const bool inner = !choice.words.empty() && numbered(entry) && i > 0 && numbered(choice.entries[i - 1]) &&
                               i + 1 < choice.entries.size() && numbered(choice.entries[i + 1]);
            if (inner) continue;
            EXPECT_NE(text.find("`" + std::string(entry.token) + "`"), std::string::npos)
                << option << ": docs/command.md does not name `" << entry.token << "`";
        }
    }
}

}  // namespace
