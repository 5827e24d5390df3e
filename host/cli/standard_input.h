// Standard input: a picture given as "-", copied into an anonymous file in
// memory, which the picture readers open by name like any other file; and
// a person's answer typed there.
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

// The name of a file holding all of standard input (at most 1 GiB), or
// null with the reason.
std::optional<std::string> StandardInputAsFile(std::string& error);

// One line typed on standard input, without its newline; nothing when the
// input ends first or a signal comes while waiting for it.
std::optional<std::string> ReadAnswerLine();

}  // namespace ham4q::cli
