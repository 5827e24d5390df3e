// Writing a file the way the module writes its output: into a temporary
// file beside the target, put in the target's place only when complete.
#pragma once

#include <functional>
#include <string>

namespace ham4q::cli {

// `write` fills the file named by its first argument; the target is then
// replaced (keeping a replaced file's permissions) or left as it was.
// False, with the reason, when anything fails.
bool WriteThroughTemporaryFile(const std::string& target,
                               const std::function<bool(const std::string&, std::string&)>& write, std::string& error);

}  // namespace ham4q::cli
