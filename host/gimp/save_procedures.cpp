#include "host/gimp/save_procedures.h"

#include "contract/module_settings.h"
#include "contract/screen_modes.h"
#include "contract/quality_choices.h"  // the lists' lengths
#include "win16/windows.h"

namespace ham4q::gimp {

namespace {

constexpr int LastEntry(int control) { return static_cast<int>(QualityChoice(control).entries.size()) - 1; }

// The Interlace box that both modules add to the Save dialog.
constexpr ModuleOption kInterlace = {
    "interlace", "Interlace: -1 as the module chooses (taller than wide), 0 no, 1 yes", chx1, 1, false};

constexpr ModuleOption kClassicOptions[] = {kInterlace};

// The display list's AGA entry: OCS has no HAM8.
constexpr DecidedBy kHam8IsAga = {"ham8", 1, 1, "OCS has no HAM8"};

// The quality module's own controls, in the order of the procedure's
// parameters.  A further control of its dialog is one more row here.
constexpr ModuleOption kQualityOptions[] = {
    kInterlace,
    {"ham8", "HAM8: 0 HAM6 (16 base colours), 1 HAM8 (64), -1 the module's default", idcHam8, 1, true},
    {"quality", "Quality: 0 fast, 1 good, 2 best, -1 the module's default", idcQuality, LastEntry(idcQuality),
     true},
    {"dither", "Dithering: 0 none, 1 Floyd-Steinberg, 2 ordered, -1 the module's default", idcDither,
     LastEntry(idcDither), true},
    {"compress", "Compress: 0 no, 1 ByteRun1 rows, -1 the module's default", idcCompress, 1, true},
    {"display",
     "Display: the chip set a HAM6 picture is made for: 0 OCS/ECS, 1 AGA, -1 the module's default "
     "(OCS); HAM8 is always AGA",
     idcDisplay, LastEntry(idcDisplay), true, &kHam8IsAga},
    {"screen",
     "Screen: the picture scaled (Lanczos-3) and padded with black to an Amiga screen, whose pixel aspect and "
     "mode id the file gets: 1 to 16 the modes as 'ham4q modes' lists them (1 pal, 2 pal-lace, 3 ntsc, ...), "
     "0 or -1 none (the picture's own size); 9 to 16 are HAM8 screens",
     idcScreen, static_cast<int>(kScreenModes.size()), true},
    {"palette",
     "Palette: 0 one for the picture, 1 one per row, 1 + K per-row palettes changing at most K (1-16) "
     "registers a row, -1 the module's default (one)",
     idcPalette, LastEntry(idcPalette), true},
};

constexpr SaveProcedure kProcedures[] = {
    {"file-ham-save", "HAM.4QE", "Amiga HAM, classic (HAM.4QE)",
     "Exports the image as an Amiga HAM6 IFF ILBM file with the classic module", kClassicOptions, 1},
    {"file-hamx-save", "HAMX.4QE", "Amiga HAM, quality (HAMX.4QE)",
     "Exports the image as an Amiga HAM6 or HAM8 IFF ILBM file with the quality module", kQualityOptions, 0},
};

// What each control's tooltip says in the options dialog.
struct Tooltip {
    const char* parameter;
    const char* text;
};
constexpr Tooltip kTooltips[] = {
    {"interlace", "Twice the lines in the same height: for a picture taller than wide"},
    {"ham8", "HAM8: 64 base colours and 6-bit levels, for AGA machines; unticked, HAM6 with 16 base colours"},
    {"quality", "How hard each row's codes are searched: Fast, Good (a beam of 8), Best (a beam of 64 and a "
                "refined palette, much slower)"},
    {"dither", "Floyd-Steinberg or ordered dithering hides the contour bands of slow gradients such as skies, "
               "for a lower PSNR"},
    {"compress", "ByteRun1 rows: a smaller file that every ILBM reader takes"},
    {"display", "The chip set the HAM6 picture is made for: OCS/ECS shows 4-bit levels, AGA keeps 8 bits; "
                "HAM8 is always AGA"},
    {"screen", "Scales the picture to an Amiga screen (padded with black, colour 0 black) and writes its pixel "
               "aspect and mode id; hires and super-hires screens need HAM8"},
};

}  // namespace

std::span<const SaveProcedure> SaveProcedures() { return kProcedures; }

const SaveProcedure* FindSaveProcedure(std::string_view name) {
    for (const auto& procedure : kProcedures)
        if (name == procedure.name) return &procedure;
    return nullptr;
}

const ModuleOption* FindOption(std::span<const ModuleOption> options, std::string_view parameter) {
    for (const auto& option : options)
        if (parameter == option.parameter) return &option;
    return nullptr;
}

const char* TooltipOf(const ModuleOption& option) {
    for (const auto& tooltip : kTooltips)
        if (std::string_view(option.parameter) == tooltip.parameter) return tooltip.text;
    return option.description;
}

const ScreenMode* ChosenScreen(std::span<const ModuleOption> options, const OptionValues& values) {
    const ModuleOption* screen = FindOption(options, "screen");
    if (!screen) return nullptr;
    const auto at = static_cast<std::size_t>(screen - options.data());
    const int entry = at < values.size() ? values[at] : -1;
    if (entry < 1 || entry > static_cast<int>(kScreenModes.size())) return nullptr;
    return &kScreenModes[static_cast<std::size_t>(entry - 1)];
}

std::string ScreenConflictIn(std::span<const ModuleOption> options, const OptionValues& values) {
    const ScreenMode* mode = ChosenScreen(options, values);
    if (!mode) return {};
    auto valueOf = [&](const char* parameter) {
        const ModuleOption* option = FindOption(options, parameter);
        const auto at = option ? static_cast<std::size_t>(option - options.data()) : values.size();
        return at < values.size() ? values[at] : -1;
    };
    const std::string screen = "screen " + std::to_string(ScreenListEntry(*mode)) + " (" + std::string(mode->name) + ")";
    if (mode->agaOnly && valueOf("ham8") != 1) return screen + " is a HAM8 screen: it needs ham8 1";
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
    for (const auto& option : options) {
        const DecidedBy* decided = option.decidedBy;
        if (!decided) continue;
        const ModuleOption* deciding = FindOption(options, decided->parameter);
        const int value = valueOf(&option);
        if (deciding && valueOf(deciding) == decided->when && value >= 0 && value != decided->value)
            return std::string(option.parameter) + " " + std::to_string(value) + " with " + deciding->parameter +
                   " " + std::to_string(decided->when) + ": " + decided->reason;
    }
    return {};
}

}  // namespace ham4q::gimp
