// The quality module's choices in its save dialog, each declared once.
//
// A row names the dialog's control, its label, where it stands, its
// entries (each with its command-line token, its label in the list and
// the value the module stores) and the entry chosen when nothing else
// is; a rule says which pairs of entries cannot go together.  The
// module's dialog template and strings, its reading of the dialog, the
// command's options and help and the GIMP plug-in's parameters and dialog
// are all made from these rows, so that adding a choice is a row here and
// the code that uses its value.
//
//   control        kind    label         option       entries (token: label)
//   idcHam8        check   HAM&8         --ham8       off / on
//   idcCompress    check   &Compress     --compress   off / on
//   idcQuality     list    &Quality:     --encoder    fast: Fast, good: Good, best: Best
//   idcDither      list    Dit&hering:   --dither     none: None, fs: Floyd-Steinberg, ordered: Ordered,
//                                                     sierra: Sierra Lite, atkinson: Atkinson,
//                                                     jjn: Jarvis-Judice-Ninke, seen: Seen
//   idcStrength    list    S&trength:    --dither-strength  100: 100 %, 75: 75 %, 50: 50 %, 25: 25 %
//   idcDisplay     list    Dis&play:     --display    ocs: OCS/ECS, aga: AGA
//   idcScreen      list    &Screen:      --mode       own: Picture's own size, then every screen mode
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "contract/module_settings.h"
#include "contract/screen_modes.h"

namespace ham4q {

// One entry of a list, or one state of a check box (0 clear, 1 ticked).
struct ChoiceEntry {
    std::string_view token;  // the command line's word for it
    std::string_view label;  // the dialog's text for it
    int value;               // what the module makes of it
};

enum class ChoiceKind { CheckBox, List };

// Where a control stands in the dialog template, in dialog units; a
// list's label stands on the line above it, as wide as the list unless
// labelCx says otherwise.
struct ChoicePlace {
    short x, y, cx, cy;
    short labelCx = 0;
};

struct DialogChoice {
    int control;
    ChoiceKind kind;
    std::string_view label;   // with its & key; a list's label ends in ':'
    std::string_view option;  // the command's option
    std::string_view name;    // the GIMP parameter's name
    std::string_view help;    // one sentence: the tooltip, the option's help, the parameter's blurb
    unsigned firstString;     // the string of entry 0 (a list's); entry i is firstString + i
    std::span<const ChoiceEntry> entries;
    int defaultEntry;
    ChoicePlace place;

    // The entry of a token (the command line's), or nothing.
    std::optional<int> EntryOf(std::string_view token) const {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].token == token) return static_cast<int>(i);
        return std::nullopt;
    }
};

// Two entries of two choices that cannot be chosen together; `why` says so
// to the person who asked for both.
struct ChoiceRule {
    int control, entry;
    int otherControl, otherEntry;
    std::string_view why;
};

namespace quality_choices {

inline constexpr ChoiceEntry kOffOn[] = {{"off", "off", 0}, {"on", "on", 1}};
inline constexpr ChoiceEntry kQualities[] = {{"fast", "Fast", 0}, {"good", "Good", 1}, {"best", "Best", 2}};
// Values are the module's Dither: new kernels are added at the end.
inline constexpr ChoiceEntry kDithers[] = {
    {"none", "None", 0},         {"fs", "Floyd-Steinberg", 1},          {"ordered", "Ordered", 2},
    {"sierra", "Sierra Lite", 3}, {"atkinson", "Atkinson", 4}, {"jjn", "Jarvis-Judice-Ninke", 5},
    {"seen", "Seen", 6}};
// The share of each pixel's error a diffusing dither spreads, in percent.
inline constexpr ChoiceEntry kStrengths[] = {{"100", "100 %", 100}, {"75", "75 %", 75}, {"50", "50 %", 50}, {"25", "25 %", 25}};
inline constexpr ChoiceEntry kDisplays[] = {{"ocs", "OCS/ECS", 0}, {"aga", "AGA", 1}};

// Entry 0 the picture's own size, entry i the screen mode kScreenModes[i - 1].
inline constexpr auto kScreens = [] {
    std::array<ChoiceEntry, 1 + kScreenModes.size()> entries{};
    entries[0] = {"own", "Picture's own size", 0};
    for (std::size_t i = 0; i < kScreenModes.size(); ++i)
        entries[i + 1] = {kScreenModes[i].name, kScreenModes[i].name, static_cast<int>(i + 1)};
    return entries;
}();

}  // namespace quality_choices

// The rows in the order the dialog template holds their controls.
inline constexpr DialogChoice kQualityChoices[] = {
    {idcHam8, ChoiceKind::CheckBox, "HAM&8", "--ham8", "ham8",
     "HAM8: 8 planes and 64 base colours, shown by AGA; otherwise HAM6", 0, quality_choices::kOffOn, 0,
     {208, 62, 50, 12}},
    {idcCompress, ChoiceKind::CheckBox, "&Compress", "--compress", "compress", "ByteRun1-compressed rows", 0,
     quality_choices::kOffOn, 0, {208, 76, 50, 12}},
    {idcQuality, ChoiceKind::List, "&Quality:", "--encoder", "quality",
     "how hard the codes are searched: fast, good or best", 21101, quality_choices::kQualities, 1,
     {6, 144, 92, 48}},
    {idcDither, ChoiceKind::List, "Dit&hering:", "--dither", "dither",
     "none (bands in slow gradients such as skies), Floyd-Steinberg, ordered, Sierra Lite, Atkinson, "
     "Jarvis-Judice-Ninke, or seen (the least error as a person sees it; Floyd-Steinberg for fast)",
     21111, quality_choices::kDithers, 1, {110, 144, 92, 84}},
    {idcDisplay, ChoiceKind::List, "Dis&play:", "--display", "display",
     "the chip set a HAM6 picture is made for: OCS/ECS (12-bit colour) or AGA; HAM8 is always AGA", 21121,
     quality_choices::kDisplays, 0, {208, 102, 50, 36}},
    {idcScreen, ChoiceKind::List, "&Screen:", "--mode", "screen",
     "the screen whose pixel aspect and mode id the file names", 21131, quality_choices::kScreens, 0,
     {6, 168, 196, 96, 92}},
    {idcStrength, ChoiceKind::List, "S&trength:", "--dither-strength", "strength",
     "how much of each pixel's error a diffusing dither spreads: 100, 75, 50 or 25 %", 21151,
     quality_choices::kStrengths, 0, {208, 144, 50, 60}},
};

// HAM8 is an AGA mode: OCS/ECS cannot show it.
inline constexpr ChoiceRule kQualityRules[] = {
    {idcHam8, 1, idcDisplay, 0, "OCS/ECS has no HAM8: HAM8 is always made for AGA"},
};

// The row of a control.
constexpr const DialogChoice& QualityChoice(int control) {
    for (const DialogChoice& choice : kQualityChoices)
        if (choice.control == control) return choice;
    throw std::invalid_argument("not a control of the quality dialog");
}

// The dialog's height with every row in place.
inline constexpr short kQualityDialogHeight = 188;

}  // namespace ham4q
