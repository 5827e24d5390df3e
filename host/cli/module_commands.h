// ham4q about, ham4q info [MODULE]
#pragma once

#include <string>

namespace ham4q::cli {

int RunAboutCommand(const std::string& modulePath);
int RunInfoCommand(const std::string& modulePath);

}  // namespace ham4q::cli
