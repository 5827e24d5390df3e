// The words of a command line as options, their values and operands:
// "--name=value" is the option with its value, "--" ends the options, and
// "-" alone is an operand (standard input).
#pragma once

#include <string>
#include <vector>

namespace ham4q::cli {

struct Word {
    enum class Kind { Option, AttachedValue, Operand };
    std::string text;
    Kind kind;
};

std::vector<Word> SplitWords(const std::vector<std::string>& args);

}  // namespace ham4q::cli
