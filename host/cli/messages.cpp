/*
 * Keeps the prefix in a function-local static, built on first use and replaced when the command is
 * named.
 */
#include "host/cli/messages.h"

namespace ham4q::cli {

namespace {

std::string& StoredPrefix() {
    static std::string prefix = "ham4q: ";
    return prefix;
}

}  // namespace

void SetCommandName(std::string_view command) { StoredPrefix() = "ham4q: " + std::string(command) + ": "; }

const std::string& Prefix() { return StoredPrefix(); }

}  // namespace ham4q::cli
