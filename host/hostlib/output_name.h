// The output's name as a module's Save dialog leaves it, and the names a
// host refuses before the dialog sees them.
//
// The rule comes from the module's own file type string (its description
// with the patterns in parentheses, "Pictures(*.PIC)"): a name whose
// extension one of the patterns names, in any letter case, stays as it is;
// any other gets the type's default extension in place of its own (or
// behind it, when it has none), spelled as in the type text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/hostlib/loaded_module.h"

namespace ham4q::host {

class SavedNameRule {
  public:
    // Keeps every name.
    SavedNameRule() = default;
    // From a file type text such as "Pictures(*.PIC;*.IMG)".
    explicit SavedNameRule(std::string_view fileType);
    // From the module's file type string; a module without one keeps every
    // name.
    static SavedNameRule Of(const LoadedModule& module);
    // The same from a module file that is not loaded; null, with the
    // reason, when the file cannot be read as a module.
    static std::optional<SavedNameRule> OfModuleFile(const std::string& path, std::string* error = nullptr);

    // The name the module writes for `path`.
    std::string SavedName(const std::string& path) const;

  private:
    std::vector<std::string> extensions_;  // upper case, from the patterns
    std::string defaultExtension_;         // as in the type text; empty: names are kept
};

// Why `path` cannot be an output, or null.
struct OutputNameProblem {
    enum class Kind {
        Pattern,           // a name with * or ?, which the Save dialog reads as a pattern
        Directory,         // a directory, or a name that stands for one
        NotRegularFile,    // something there that is no regular file
        Unreachable,       // the system cannot tell what is there
        MissingDirectory,  // the directory it would be in is missing (or no directory)
    };
    Kind kind;
    std::string message;  // after "PATH: "
};
std::optional<OutputNameProblem> FindOutputNameProblem(const std::string& path);

}  // namespace ham4q::host
