// ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE [--mode NAME] [--size WxH] [--fit F]]
//                     [--display ocs|aga] [--aspect] [--yes] [--quiet]
#pragma once

#include <optional>
#include <string>

#include "format/display/ham_display.h"
#include "host/cli/screen_choice.h"
#include "host/imaging/image_limits.h"

namespace ham4q::cli {

struct ViewArguments {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> compare;
    bool yes = false;                         // replace an existing preview without asking
    imaging::ImageLimits limits;              // --max-pixels, for the picture compared with
    std::optional<display::ChipSet> display;  // default: HAM6 as OCS, HAM8 as AGA
    bool aspect = false;                      // the preview in the pixel aspect of the file's screen
    bool quiet = false;                       // nothing on success but the PSNR
    // The picture compared with, scaled to this screen as export did.
    std::optional<ScreenChoice> screen;
    bool keepOrientation = false;  // the picture compared with as stored
};

int RunViewCommand(const ViewArguments& arguments);

}  // namespace ham4q::cli
