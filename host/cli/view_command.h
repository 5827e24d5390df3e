// ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE] [--yes]
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

struct ViewArguments {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> compare;
    bool yes = false;  // replace an existing preview without asking
    bool aspect = false;  // the preview in the pixel aspect of the file's screen
};

int RunViewCommand(const ViewArguments& arguments);

}  // namespace ham4q::cli
