// ham4q export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes]
//                       [--quiet] [--jobs N] [--threads N]
//                       [--encoder fast|good|best [--ham8] [--dither none|fs|ordered] [--compress]
//                        [--display ocs|aga]]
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
    std::optional<int> dither;  // the Dithering list's entry (contract/quality_choices.h)
    std::optional<int> strength;  // the Strength list's entry
    bool compress = false;
    std::optional<int> display;  // 0 OCS, 1 AGA; HAM6 defaults to OCS, HAM8 is always AGA
    // --mode / --size / --fit: the screen the picture is scaled to first.
    std::optional<ScreenChoice> screen;
};

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments);

}  // namespace ham4q::cli
