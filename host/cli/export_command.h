// ham4q export INPUT... [-o OUTPUT | --output-dir DIR] [--skip-existing]
//                       [--interlace | --no-interlace] [--yes]
//                       [--quiet] [--jobs N] [--threads N] [--keep-orientation]
//                       [--keep-scaled FILE.png]
//                       [--encoder Q [the quality module's other choices]]
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contract/module_settings.h"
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
    std::optional<int> threads;   // for each export; 0: all cores
    imaging::ImageLimits limits;  // --max-pixels
    // The quality module's choices given, each an entry of its row in
    // kQualityChoices, by control; only with --encoder (the Quality row),
    // which loads that module.
    std::map<int, int> choices;
    bool QualityModule() const { return choices.contains(idcQuality); }
    // --mode / --size / --fit: the screen the picture is scaled to first.
    std::optional<ScreenChoice> screen;
};

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments);

}  // namespace ham4q::cli
