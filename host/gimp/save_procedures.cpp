#include "host/gimp/save_procedures.h"

#include "contract/module_settings.h"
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
    {"dither",
     "Dithering: 0 none, 1 Floyd-Steinberg, 2 ordered, 3 Sierra Lite, 4 Atkinson, 5 Jarvis-Judice-Ninke, "
     "6 seen, -1 the module's default",
     idcDither, LastEntry(idcDither), true},
    {"compress", "Compress: 0 no, 1 ByteRun1 rows, -1 the module's default", idcCompress, 1, true},
    {"display",
     "Display: the chip set a HAM6 picture is made for: 0 OCS/ECS, 1 AGA, -1 the module's default "
     "(OCS); HAM8 is always AGA",
     idcDisplay, LastEntry(idcDisplay), true, &kHam8IsAga},
    {"strength", "Dither strength: 0 100 %, 1 75 %, 2 50 %, 3 25 %, -1 the module's default", idcStrength,
     LastEntry(idcStrength), true},
};

constexpr SaveProcedure kProcedures[] = {
    {"file-ham-save", "HAM.4QE", "Amiga HAM", "Exports the image as an Amiga HAM6 IFF ILBM file",
     kClassicOptions},
    {"file-hamx-save", "HAMX.4QE", "Amiga HAM (quality)",
     "Exports the image as an Amiga HAM6 or HAM8 IFF ILBM file with the quality module", kQualityOptions},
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

std::string ConflictIn(std::span<const ModuleOption> options, const OptionValues& values) {
    auto valueOf = [&](const ModuleOption* option) {
        const auto at = static_cast<std::size_t>(option - options.data());
        return at < values.size() ? values[at] : -1;
    };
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
