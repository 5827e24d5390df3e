// A picture given as "-": standard input copied into an anonymous file in
// memory, which the picture readers open by name like any other file.
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

// The name of a file holding all of standard input (at most 1 GiB), or
// null with the reason.
std::optional<std::string> StandardInputAsFile(std::string& error);

}  // namespace ham4q::cli
