// The command's messages: every line it writes to standard error starts
// with "ham4q: COMMAND: ", the command being run ("export", "view", ...).
#pragma once

#include <string>
#include <string_view>

namespace ham4q::cli {

// Names the command being run, once, before anything is said.
void SetCommandName(std::string_view command);

// "ham4q: export: ", or "ham4q: " before a command is known.
const std::string& Prefix();

}  // namespace ham4q::cli
