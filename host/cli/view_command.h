// ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--yes]
#pragma once

#include <optional>
#include <string>

#include "host/imaging/image_limits.h"

namespace ham4q::cli {

struct ViewArguments {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> compare;
    bool yes = false;  // replace an existing preview without asking
    host::ImageLimits limits;  // --max-pixels, for the picture compared with
};

int RunViewCommand(const ViewArguments& arguments);

}  // namespace ham4q::cli
