// ham4q export INPUT... [-o OUTPUT | --output-dir DIR] [--skip-existing]
//                       [--interlace | --no-interlace] [--yes]
//                       [--quiet] [--jobs N] [--threads N] [--keep-orientation]
//                       [--keep-scaled FILE.png]
//                       [--encoder fast|good|best [--ham8] [--dither none|fs|ordered] [--compress]
//                        [--display ocs|aga] [--palette one|rows|rows:K]]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/screen_choice.h"
#include "host/imaging/image_limits.h"

namespace ham4q::cli {

struct ExportArguments {
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    std::optional<std::string> outputDir;   // each output there, under its default name
    bool skipExisting = false;              // an input whose output exists is skipped
    bool keepOrientation = false;           // the pixels as stored, EXIF orientation ignored
    std::optional<std::string> keepScaled;  // the picture the module gets, also as this PNG
    std::optional<bool> interlace;
    bool yes = false;
    bool quiet = false;
    int jobs = 1;
    std::optional<int> threads;  // for each export; 0: all cores
    host::ImageLimits limits;    // --max-pixels
    // The quality module's controls; set only with --encoder, which loads
    // that module.  Each is an index into its list in the dialog.
    std::optional<int> encoder;  // 0 fast, 1 good, 2 best
    bool ham8 = false;
    std::optional<int> dither;  // 0 none, 1 Floyd-Steinberg, 2 ordered
    bool compress = false;
    std::optional<int> display;  // 0 OCS, 1 AGA; HAM6 defaults to OCS, HAM8 is always AGA
    std::optional<int> palette;  // the Palette list's entry (PaletteEntryNamed)
    // --mode / --size / --fit: the screen the picture is scaled to first.
    std::optional<ScreenChoice> screen;
};

// --palette's value as the Palette list's entry: one 0, rows 1, rows:K
// 1 + K for K from 1 to 16; nullopt for anything else.
std::optional<int> PaletteEntryNamed(const std::string& value);

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments);

}  // namespace ham4q::cli
