// ham4q view FILE.ham [-o PREVIEW.png] [--compare SOURCE]
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

struct ViewArguments {
    std::string input;
    std::optional<std::string> output;
    std::optional<std::string> compare;
};

int RunViewCommand(const ViewArguments& arguments);

}  // namespace ham4q::cli
