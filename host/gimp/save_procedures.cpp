/*
 * Builds the table of export procedures on first use and answers questions about it: lookup by
 * name, the screen a set of values selects, and why values cannot go together. The quality
 * procedure's options are generated from the contract's dialog choices and rules, while the
 * classic one has a fixed list. The option structures hold bare pointers, so generated texts and
 * rules go into static containers that only grow. Values are matched to options purely by
 * position, which ties every check to the span the values were made for.
 */
#include "host/gimp/save_procedures.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "contract/module_settings.h"
#include "contract/quality_choices.h"
#include "contract/screen_modes.h"
#include "win16/windows.h"

namespace ham4q::gimp {

namespace {

// The Interlace box that both modules add to the Save dialog.
constexpr ModuleOption kInterlace = {
    "interlace", "Interlace: -1 as the module chooses (taller than wide), 0 no, 1 yes", chx1, 1, false,
    nullptr,     "Twice the lines in the same height: for a picture taller than wide"};

constexpr ModuleOption kClassicOptions[] = {kInterlace};

// Texts made once and kept for the life of the plug-in.
const char* Kept(std::string text) {
    // A deque, because appending leaves its existing elements where they are. A vector could move
    // the strings as it grew, and the pointers handed out earlier would dangle.
    static std::deque<std::string> texts;
    return texts.emplace_back(std::move(text)).c_str();
}

// A label without its & key and ':' ("Dit&hering:": Dithering).
std::string Plain(std::string_view label) {
    std::string text;
    for (char c : label)
        if (c != '&') text += c;
    if (text.ends_with(':')) text.pop_back();
    return text;
}

// The parameter's description: what the row's help says, then each
// value with its entry's label.
std::string Description(const DialogChoice& choice) {
    const std::string label = Plain(choice.label);
    // Help that already opens with the plain label and a colon is taken as it is, so the label
    // does not appear twice.
    std::string text = std::string(choice.help).starts_with(label + ":") ? std::string(choice.help)
                                                                         : label + ": " + std::string(choice.help);
    text += "; ";
    // Each entry leaves a trailing ", " for the default to follow: entries No and Yes with default
    // 0 give "; 0 No, 1 Yes, -1 the module's default (No)".
    for (std::size_t i = 0; i < choice.entries.size(); ++i)
        text += std::to_string(i) + " " + std::string(choice.entries[i].label) + ", ";
    return text + "-1 the module's default (" +
           std::string(choice.entries[static_cast<std::size_t>(choice.defaultEntry)].label) + ")";
}

std::string Tooltip(std::string_view help) {
    std::string text(help);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// The option a rule decides: while the rule's choice has its entry, the
// other can only have the entry the rule leaves (of two, the other one).
const DecidedBy* DecidedByRule(const DialogChoice& choice) {
    for (const ChoiceRule& rule : kQualityRules) {
        if (rule.otherControl != choice.control) continue;
        // Starts from the default and moves to the first other entry only if the rule excludes the
        // default. With two entries, default 0 and otherEntry 0, the result is 1; with otherEntry
        // 1 it stays 0.
        int value = choice.defaultEntry;
        for (int i = 0; value == rule.otherEntry && i < static_cast<int>(choice.entries.size()); ++i)
            if (i != rule.otherEntry) value = i;
        static std::deque<DecidedBy> decided;
        return &decided.emplace_back(DecidedBy{Kept(std::string(QualityChoice(rule.control).name)), rule.entry, value,
                                               Kept(std::string(rule.why))});
    }
    return nullptr;
}

// The quality module's own controls, from its dialog's choices, in the
// order of the procedure's parameters.
std::vector<ModuleOption> QualityOptions() {
    std::vector<const DialogChoice*> rows;
    for (const DialogChoice& choice : kQualityChoices) rows.push_back(&choice);
    // This order fixes each option's index, and so its place in OptionValues; Interlace always
    // comes first, at 0.
    std::ranges::sort(rows, {}, &DialogChoice::parameter);
    std::vector<ModuleOption> options = {kInterlace};
    // The highest value is the last entry's index, so two entries give 1, as for a check box.
    for (const DialogChoice* choice : rows)
        options.push_back({Kept(std::string(choice->name)), Kept(Description(*choice)), choice->control,
                           static_cast<int>(choice->entries.size()) - 1, true, DecidedByRule(*choice),
                           Kept(Tooltip(choice->help))});
    return options;
}

std::span<const SaveProcedure> Procedures() {
    // Must be built before the table below, whose span points into this vector.
    static const std::vector<ModuleOption> quality = QualityOptions();
    static const SaveProcedure procedures[] = {
        {"file-ham-save", "HAM.4QE", "Amiga HAM, classic (HAM.4QE)",
         "Exports the image as an Amiga HAM6 IFF ILBM file with the classic module", kClassicOptions, 1},
        {"file-hamx-save", "HAMX.4QE", "Amiga HAM, quality (HAMX.4QE)",
         "Exports the image as an Amiga HAM6 or HAM8 IFF ILBM file with the quality module", quality, 0},
    };
    return procedures;
}

}  // namespace

std::span<const SaveProcedure> SaveProcedures() { return Procedures(); }

const SaveProcedure* FindSaveProcedure(std::string_view name) {
    for (const auto& procedure : Procedures())
        if (name == procedure.name) return &procedure;
    return nullptr;
}

// The pointer returned lies inside `options`; callers subtract options.data() from it to get the
// index of the value.
const ModuleOption* FindOption(std::span<const ModuleOption> options, std::string_view parameter) {
    for (const auto& option : options)
        if (parameter == option.parameter) return &option;
    return nullptr;
}

const char* TooltipOf(const ModuleOption& option) { return option.tooltip ? option.tooltip : option.description; }

const ScreenMode* ChosenScreen(std::span<const ModuleOption> options, const OptionValues& values) {
    const ModuleOption* screen = FindOption(options, QualityChoice(idcScreen).name);
    if (!screen) return nullptr;
    const auto at = static_cast<std::size_t>(screen - options.data());
    // A list of values shorter than the options counts as -1 for those it lacks.
    const int entry = at < values.size() ? values[at] : -1;
    // Entry 0 selects no screen, so the modes are numbered from 1: entry 1 is kScreenModes[0].
    if (entry < 1 || entry > static_cast<int>(kScreenModes.size())) return nullptr;
    return &kScreenModes[static_cast<std::size_t>(entry - 1)];
}

std::string ScreenConflictIn(std::span<const ModuleOption> options, const OptionValues& values) {
    const ScreenMode* mode = ChosenScreen(options, values);
    if (!mode) return {};
    auto valueOf = [&](std::string_view parameter) {
        const ModuleOption* option = FindOption(options, parameter);
        // An option that is not found gets an index past the end, and so reads as -1.
        const auto at = option ? static_cast<std::size_t>(option - options.data()) : values.size();
        return at < values.size() ? values[at] : -1;
    };
    const std::string screen =
        "screen " + std::to_string(ScreenListEntry(*mode)) + " (" + std::string(mode->name) + ")";
    const std::string ham8(QualityChoice(idcHam8).name);
    // Only an explicit 1 passes: -1, which leaves HAM8 to the module, is refused too.
    if (mode->agaOnly && valueOf(ham8) != 1) return screen + " is a HAM8 screen: it needs " + ham8 + " 1";
    // An interlace of -1 never conflicts; 0 is refused for an interlaced screen and 1 for one that
    // is not.
    if (const int interlace = valueOf("interlace"); interlace >= 0 && (interlace == 1) != mode->Interlaced())
        return "interlace " + std::to_string(interlace) + " with " + screen + ": the screen is " +
               (mode->Interlaced() ? "" : "not ") + "interlaced";
    return {};
}

std::string ConflictIn(std::span<const ModuleOption> options, const OptionValues& values) {
    auto valueOf = [&](const ModuleOption* option) {
        const auto at = static_cast<std::size_t>(option - options.data());
        return at < values.size() ? values[at] : -1;
    };
    if (std::string conflict = ScreenConflictIn(options, values); !conflict.empty()) return conflict;
    // Iterates by reference because valueOf works out the index from the option's address; a copy
    // would give a meaningless one.
    for (const auto& option : options) {
        const DecidedBy* decided = option.decidedBy;
        if (!decided) continue;
        const ModuleOption* deciding = FindOption(options, decided->parameter);
        const int value = valueOf(&option);
        // With `when` 1 and `value` 0, an option set to 1 is refused while the deciding one is 1,
        // but 0 and -1 pass.
        if (deciding && valueOf(deciding) == decided->when && value >= 0 && value != decided->value)
            return std::string(option.parameter) + " " + std::to_string(value) + " with " + deciding->parameter + " " +
                   std::to_string(decided->when) + ": " + decided->reason;
    }
    return {};
}

}  // namespace ham4q::gimp
