// file-ham: the GIMP 2.10 plug-in that exports with the HAM modules.  It
// registers one export procedure per module, hands the module the image
// GIMP prepared for export, and reports what the module did as GIMP's
// procedures report: success only when the file was written.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contract/screen_modes.h"
#include "host/gimp/drawable_rows.h"
#include "host/gimp/gimp_answers.h"
#include "host/hostlib/module_location.h"

namespace {

using namespace ham4q::gimp;
using ham4q::ScreenListEntry;
using ham4q::ScreenMode;

constexpr const char* kBinary = "file-ham";
constexpr int kFirstOption = 5;  // run-mode, image, drawable, filename, raw-filename

void Query() {
    const GimpParamDef common[kFirstOption] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Drawable to export")},
        {GIMP_PDB_STRING, const_cast<gchar*>("filename"),
         const_cast<gchar*>("The name of the file to export the image in; it must end in .ham")},
        {GIMP_PDB_STRING, const_cast<gchar*>("raw-filename"), const_cast<gchar*>("The name entered")},
    };
    for (const auto& procedure : SaveProcedures()) {
        std::vector<GimpParamDef> parameters(common, common + kFirstOption);
        for (const auto& option : procedure.options)
            parameters.push_back(
                {GIMP_PDB_INT32, const_cast<gchar*>(option.parameter), const_cast<gchar*>(option.description)});
        gimp_install_procedure(procedure.name, procedure.blurb,
                               "Converts the image to the Amiga's Hold-And-Modify mode with the module "
                               "and writes it as an IFF ILBM file. The module's Save dialog choices are "
                               "the procedure's last parameters; -1 leaves one as the module chooses.",
                               "The ham4q developers", "The ham4q developers", "2026", procedure.menuLabel,
                               "RGB*, GRAY*, INDEXED*", GIMP_PLUGIN, static_cast<gint>(parameters.size()), 0,
                               parameters.data(), nullptr);
        gimp_register_file_handler_mime(procedure.name, "image/x-ilbm");
        gimp_register_save_handler(procedure.name, "ham", "");
        gimp_register_file_handler_priority(procedure.name, procedure.priority);
    }
}

// The module beside the plug-in, else in the installed layout;
// $HAM4Q_MODULE names another classic module, as it does for ham4q.
std::string ModulePath(const SaveProcedure& procedure) {
    const char* fromEnvironment = std::getenv("HAM4Q_MODULE");
    if (&procedure == &SaveProcedures().front() && fromEnvironment && *fromEnvironment) return fromEnvironment;
    return ham4q::host::ModuleBesideProgram(procedure.moduleFile, HAM4Q_PLUGIN_TO_MODULES);
}

// The screen scaler's library (libham4q-vips.so) beside the modules, as
// it is installed, unless $HAM4Q_VIPS_LIBRARY names another; else the
// imaging library looks beside the plug-in and in the build tree.
void FindScalerBeside(const std::string& modulePath) {
    const char* given = std::getenv("HAM4Q_VIPS_LIBRARY");
    if (given && *given) return;
    const std::filesystem::path beside = std::filesystem::path(modulePath).parent_path() / "libham4q-vips.so";
    std::error_code ignored;
    if (std::filesystem::exists(beside, ignored)) setenv("HAM4Q_VIPS_LIBRARY", beside.c_str(), 1);
}

// The remembered choices are stored as one 32-bit value per option; data
// of another size (from another version of the plug-in) is ignored.
OptionValues Remembered(const SaveProcedure& procedure) {
    OptionValues values(procedure.options.size(), -1);
    std::vector<gint32> stored(values.size());
    if (gimp_get_data_size(procedure.name) != static_cast<gint>(stored.size() * sizeof(gint32)) ||
        !gimp_get_data(procedure.name, stored.data()))
        return values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& option = procedure.options[i];
        if (option.remembered && stored[i] >= 0 && stored[i] <= option.highest) values[i] = stored[i];
    }
    return values;
}

void Remember(const SaveProcedure& procedure, const OptionValues& chosen) {
    std::vector<gint32> stored(procedure.options.size(), -1);
    for (std::size_t i = 0; i < stored.size() && i < chosen.size(); ++i)
        if (procedure.options[i].remembered) stored[i] = chosen[i];
    gimp_set_data(procedure.name, stored.data(), static_cast<guint32>(stored.size() * sizeof(gint32)));
}

// The parameters past raw-filename, or an error for one out of range or
// two that cannot go together.
bool ParameterValues(const SaveProcedure& procedure, const GimpParam* param, OptionValues& values, std::string& error) {
    values.clear();
    for (std::size_t i = 0; i < procedure.options.size(); ++i) {
        const auto& option = procedure.options[i];
        const gint32 value = param[kFirstOption + i].data.d_int32;
        if (value < -1 || value > option.highest) {
            error = std::string(option.parameter) + " must be from -1 to " + std::to_string(option.highest) + ", not " +
                    std::to_string(value);
            return false;
        }
        values.push_back(value);
    }
    error = ConflictIn(procedure.options, values);
    return error.empty();
}

ExportOutcome ExportDrawable(const SaveProcedure& procedure, GimpRunMode mode, gint32 image, gint32 drawable,
                             const std::string& filename, const OptionValues& values) {
    // Layers are merged and alpha is kept for the reader to drop, so the
    // colour under transparent pixels stays as it is.
    const auto capabilities =
        static_cast<GimpExportCapabilities>(GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_GRAY |
                                            GIMP_EXPORT_CAN_HANDLE_INDEXED | GIMP_EXPORT_CAN_HANDLE_ALPHA);
    const GimpExportReturn exported = gimp_export_image(&image, &drawable, "HAM", capabilities);
    if (exported == GIMP_EXPORT_CANCEL) return {false, true, "the export was cancelled"};

    const std::filesystem::path path = std::filesystem::absolute(filename);
    ModuleExport request{ModulePath(procedure), path.string(), path.filename().string(), procedure.options};
    // A screen given beforehand is made before the module gets the
    // picture; one chosen in the dialog makes the export start again.
    if (const ScreenMode* screen = ChosenScreen(procedure.options, values); screen && mode != GIMP_RUN_INTERACTIVE)
        request.screen = ScreenListEntry(*screen);
    FindScalerBeside(request.modulePath);
    ExportOutcome outcome;
    {
        DrawableRows rows(image, drawable);
        if (mode == GIMP_RUN_INTERACTIVE) {
            InteractiveAnswers answers(procedure, values);
            outcome = RunModuleExport(request, rows, answers);
            if (outcome.written) Remember(procedure, answers.chosen());
        } else {
            BatchAnswers answers(procedure, values);
            outcome = RunModuleExport(request, rows, answers);
        }
    }
    if (exported == GIMP_EXPORT_EXPORT) gimp_image_delete(image);
    return outcome;
}

void Run(const gchar* name, gint parameterCount, const GimpParam* param, gint* returnCount, GimpParam** returned) {
    static GimpParam values[2];
    static std::string message;
    *returned = values;
    *returnCount = 1;
    values[0].type = GIMP_PDB_STATUS;
    auto finish = [&](GimpPDBStatusType status, std::string text = {}) {
        values[0].data.d_status = status;
        if (text.empty()) return;
        message = std::move(text);
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = message.data();
        *returnCount = 2;
    };

    const SaveProcedure* procedure = FindSaveProcedure(name);
    if (!procedure || parameterCount < kFirstOption + static_cast<gint>(procedure->options.size()))
        return finish(GIMP_PDB_CALLING_ERROR, "wrong number of parameters");
    const auto mode = static_cast<GimpRunMode>(param[0].data.d_int32);
    const gchar* filename = param[3].data.d_string;
    if (!filename || !HasHamExtension(filename))
        return finish(GIMP_PDB_CALLING_ERROR,
                      std::string(filename ? filename : "") + ": the file name must end in .ham");

    OptionValues options;
    if (mode == GIMP_RUN_NONINTERACTIVE) {
        std::string error;
        if (!ParameterValues(*procedure, param, options, error)) return finish(GIMP_PDB_CALLING_ERROR, error);
    } else {
        options = Remembered(*procedure);
    }
    // Without a dialog a screen interlaces as its mode does unless told
    // otherwise, as ham4q export --mode does.
    const ModuleOption* interlace = FindOption(procedure->options, "interlace");
    const ScreenMode* screen = ChosenScreen(procedure->options, options);
    if (mode != GIMP_RUN_INTERACTIVE && interlace && screen) {
        int& value = options[static_cast<std::size_t>(interlace - procedure->options.data())];
        if (value < 0) value = screen->Interlaced() ? 1 : 0;
    }
    gegl_init(nullptr, nullptr);
    if (mode == GIMP_RUN_INTERACTIVE) gimp_ui_init(kBinary, FALSE);

    const ExportOutcome outcome =
        ExportDrawable(*procedure, mode, param[1].data.d_image, param[2].data.d_drawable, filename, options);
    if (outcome.written) return finish(GIMP_PDB_SUCCESS);
    if (outcome.declined && mode == GIMP_RUN_INTERACTIVE) return finish(GIMP_PDB_CANCEL);
    finish(GIMP_PDB_EXECUTION_ERROR, outcome.error);
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
