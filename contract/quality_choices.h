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
//   idcPalette     list    P&alette:     --palette    one: One, rows: Per row, rows:K: Rows, K changes (K 1-16)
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
    // The GIMP parameter's place among the choices (after Interlace): GIMP
    // scripts pass parameters by place, so a new row takes the next one.
    int parameter;
    std::string_view help;  // one sentence: the tooltip, the option's help, the parameter's blurb
    unsigned firstString;   // the string of entry 0 (a list's); entry i is firstString + i
    std::span<const ChoiceEntry> entries;
    int defaultEntry;
    ChoicePlace place;
    // The words as help and refusals name them, where listing every token
    // would be too long ("one, rows or rows:K"); empty: every token.
    std::string_view words = {};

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
inline constexpr ChoiceEntry kDithers[] = {{"none", "None", 0},         {"fs", "Floyd-Steinberg", 1},
                                           {"ordered", "Ordered", 2},   {"sierra", "Sierra Lite", 3},
                                           {"atkinson", "Atkinson", 4}, {"jjn", "Jarvis-Judice-Ninke", 5},
                                           {"seen", "Seen", 6}};
// The share of each pixel's error a diffusing dither spreads, in percent.
inline constexpr ChoiceEntry kStrengths[] = {
    {"100", "100 %", 100}, {"75", "75 %", 75}, {"50", "50 %", 50}, {"25", "25 %", 25}};
inline constexpr ChoiceEntry kDisplays[] = {{"ocs", "OCS/ECS", 0}, {"aga", "AGA", 1}};

// Entry 0 the picture's own size, entry i the screen mode kScreenModes[i - 1].
inline constexpr auto kScreens = [] {
    std::array<ChoiceEntry, 1 + kScreenModes.size()> entries{};
    entries[0] = {"own", "Picture's own size", 0};
    for (std::size_t i = 0; i < kScreenModes.size(); ++i)
        entries[i + 1] = {kScreenModes[i].name, kScreenModes[i].name, static_cast<int>(i + 1)};
    return entries;
}();

// One palette, a palette per row, or per-row palettes that change at most
// K registers from the row above (entry K + 1).
inline constexpr ChoiceEntry kPalettes[] = {
    {"one", "One", 0},
    {"rows", "Per row", 1},
    {"rows:1", "Rows, 1 change", 2},
    {"rows:2", "Rows, 2 changes", 3},
    {"rows:3", "Rows, 3 changes", 4},
    {"rows:4", "Rows, 4 changes", 5},
    {"rows:5", "Rows, 5 changes", 6},
    {"rows:6", "Rows, 6 changes", 7},
    {"rows:7", "Rows, 7 changes", 8},
    {"rows:8", "Rows, 8 changes", 9},
    {"rows:9", "Rows, 9 changes", 10},
    {"rows:10", "Rows, 10 changes", 11},
    {"rows:11", "Rows, 11 changes", 12},
    {"rows:12", "Rows, 12 changes", 13},
    {"rows:13", "Rows, 13 changes", 14},
    {"rows:14", "Rows, 14 changes", 15},
    {"rows:15", "Rows, 15 changes", 16},
    {"rows:16", "Rows, 16 changes", 17},
};
static_assert(std::size(kPalettes) == 2 + kMostRowChanges);

}  // namespace quality_choices

// The rows in the order the dialog template holds their controls.
inline constexpr DialogChoice kQualityChoices[] = {
    {idcHam8,
     ChoiceKind::CheckBox,
     "HAM&8",
     "--ham8",
     "ham8",
     0,
     "HAM8: 8 planes, 64 base colours and 6-bit levels, shown by AGA; otherwise HAM6 with 16 base colours",
     0,
     quality_choices::kOffOn,
     0,
     {208, 62, 50, 12}},
    {idcCompress,
     ChoiceKind::CheckBox,
     "&Compress",
     "--compress",
     "compress",
     3,
     "ByteRun1-compressed rows: a smaller file that every ILBM reader takes",
     0,
     quality_choices::kOffOn,
     0,
     {208, 76, 50, 12}},
    {idcQuality,
     ChoiceKind::List,
     "&Quality:",
     "--encoder",
     "quality",
     1,
     "how hard each row's codes are searched: Good with a beam of 8, Best with a beam of 64 and a refined "
     "palette (much slower)",
     21101,
     quality_choices::kQualities,
     1,
     {6, 144, 92, 48}},
    {idcDither,
     ChoiceKind::List,
     "Dit&hering:",
     "--dither",
     "dither",
     2,
     "dithering hides the bands of slow gradients such as skies, for a lower PSNR: Floyd-Steinberg, ordered, "
     "Sierra Lite, Atkinson, Jarvis-Judice-Ninke, or seen (the least error as a person sees it; "
     "Floyd-Steinberg for fast)",
     21111,
     quality_choices::kDithers,
     1,
     {110, 144, 92, 84}},
    {idcDisplay,
     ChoiceKind::List,
     "Dis&play:",
     "--display",
     "display",
     4,
     "the chip set a HAM6 picture is made for: OCS/ECS shows 4-bit levels (12-bit colour), AGA keeps 8 bits; "
     "HAM8 is always AGA",
     21121,
     quality_choices::kDisplays,
     0,
     {208, 102, 50, 36}},
    {idcScreen,
     ChoiceKind::List,
     "&Screen:",
     "--mode",
     "screen",
     5,
     "the Amiga screen the picture is scaled to (Lanczos-3, padded with black, colour 0 black), whose pixel "
     "aspect and mode id the file gets; hires and super-hires screens need HAM8",
     21131,
     quality_choices::kScreens,
     0,
     {6, 168, 196, 96, 92}},
    {idcPalette,
     ChoiceKind::List,
     "P&alette:",
     "--palette",
     "palette",
     6,
     "one palette for the picture, a palette per row (SHAM for HAM6 on OCS, PCHG otherwise), or per-row "
     "palettes that change at most K colour registers from the row above (PCHG), as a copper list shows them",
     21201,
     quality_choices::kPalettes,
     0,
     {208, 168, 50, 96},
     "one, rows or rows:K (K from 1 to 16)"},
    {idcStrength,
     ChoiceKind::List,
     "S&trength:",
     "--dither-strength",
     "strength",
     7,
     "how much of each pixel's error a diffusing dither spreads: 100, 75, 50 or 25 %",
     21151,
     quality_choices::kStrengths,
     0,
     {208, 144, 50, 60}},
};

// HAM8 is an AGA mode: OCS/ECS cannot show it.
inline constexpr ChoiceRule kQualityRules[] = {
    {idcHam8, 1, idcDisplay, 0, "OCS has no HAM8"},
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
