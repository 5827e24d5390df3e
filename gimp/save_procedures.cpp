/*
 * Describes the save procedures and their module options in constant tables, finds entries by
 * name, and reports option values that contradict each other. Values are matched to options by
 * position alone: values[i] belongs to options[i], so reordering a table changes what a caller's
 * values mean.
 */
#include "gimp/save_procedures.h"

#include "abi/module_settings.h"
#include "resources/quality_controls.h"  // the lists' lengths
#include "win16/windows.h"

namespace ham4q::gimp {

namespace {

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
    {"quality", "Quality: 0 fast, 1 good, 2 best, -1 the module's default", idcQuality, kQualityCount - 1,
     true},
    {"dither", "Dithering: 0 none, 1 Floyd-Steinberg, 2 ordered, -1 the module's default", idcDither,
     kDitherCount - 1, true},
    {"compress", "Compress: 0 no, 1 ByteRun1 rows, -1 the module's default", idcCompress, 1, true},
    {"display",
     "Display: the chip set a HAM6 picture is made for: 0 OCS/ECS, 1 AGA, -1 the module's default "
     "(OCS); HAM8 is always AGA",
     idcDisplay, kDisplayCount - 1, true, &kHam8IsAga},
    {"palette",
     "Palette: 0 one for the picture, 1 one per row, 1 + K per-row palettes changing at most K (1-16) "
     "registers a row, -1 the module's default (one)",
     idcPalette, kPaletteCount - 1, true},
};

constexpr SaveProcedure kProcedures[] = {
    {"file-ham-save", "HAM.4QE", "Amiga HAM", "Exports the image as an Amiga HAM6 IFF ILBM file",
     kClassicOptions},
    {"file-hamx-save", "HAMX.4QE", "Amiga HAM (quality)",
     "Exports the image as an Amiga HAM6 or HAM8 IFF ILBM file with the quality module", kQualityOptions},
};

}  // namespace

// The table has static storage, so the span, and the pointers FindSaveProcedure returns, stay
// valid for the whole run.
std::span<const SaveProcedure> SaveProcedures() { return kProcedures; }

const SaveProcedure* FindSaveProcedure(std::string_view name) {
    for (const auto& procedure : kProcedures)
        if (name == procedure.name) return &procedure;
    return nullptr;
}

// The result points into the caller's own span, not to a copy; ConflictIn relies on that to turn
// it back into an index.
const ModuleOption* FindOption(std::span<const ModuleOption> options, std::string_view parameter) {
    for (const auto& option : options)
        if (parameter == option.parameter) return &option;
    return nullptr;
}

// Returns the first conflict in table order, or an empty string when there is none. With ham8 1
// and display 0 the result is "display 0 with ham8 1: OCS has no HAM8"; display 1 or -1 passes,
// and so does display 0 when ham8 is 0 or -1.
std::string ConflictIn(std::span<const ModuleOption> options, const OptionValues& values) {
    auto valueOf = [&](const ModuleOption* option) {
        // The subtraction is defined only for an option that lies inside `options`.
        const auto at = static_cast<std::size_t>(option - options.data());
        // A list shorter than the table is allowed: each option past its end counts as -1, left to
        // the module.
        return at < values.size() ? values[at] : -1;
    };
    for (const auto& option : options) {
        const DecidedBy* decided = option.decidedBy;
        if (!decided) continue;
        const ModuleOption* deciding = FindOption(options, decided->parameter);
        const int value = valueOf(&option);
        // A deciding parameter that this table lacks imposes nothing, and a negative value never
        // conflicts, since it makes no explicit choice.
        if (deciding && valueOf(deciding) == decided->when && value >= 0 && value != decided->value)
            return std::string(option.parameter) + " " + std::to_string(value) + " with " + deciding->parameter +
                   " " + std::to_string(decided->when) + ": " + decided->reason;
    }
    return {};
}

}  // namespace ham4q::gimp
