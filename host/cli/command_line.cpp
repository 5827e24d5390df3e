/*
 * Sorts arguments in one pass without knowing any option's name, so the value in "-o file" comes
 * out as an Operand.
 */
#include "host/cli/command_line.h"

namespace ham4q::cli {

std::vector<Word> SplitWords(const std::vector<std::string>& args) {
    std::vector<Word> words;
    bool optionsEnded = false;
    for (const auto& arg : args) {
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            words.push_back({arg, Word::Kind::Operand});
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Cut at the first equals sign: "--a=b=c" gives "--a" and "b=c", and "--a=" still
            // gives an empty value.
            words.push_back({arg.substr(0, equals), Word::Kind::Option});
            words.push_back({arg.substr(equals + 1), Word::Kind::AttachedValue});
        } else {
            // "-o=x" stays whole here.
            words.push_back({arg, Word::Kind::Option});
        }
    }
    return words;
}

}  // namespace ham4q::cli
