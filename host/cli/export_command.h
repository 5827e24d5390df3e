// ham4q export INPUT... [-o OUTPUT] [--interlace | --no-interlace] [--yes]
//                       [--quiet] [--jobs N]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ham4q::cli {

struct ExportArguments {
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    std::optional<bool> interlace;
    bool yes = false;
    bool quiet = false;
    int jobs = 1;
    std::optional<int> threads;  // for each export; 0: all cores
};

int RunExportCommand(const std::string& modulePath, const ExportArguments& arguments);

}  // namespace ham4q::cli
