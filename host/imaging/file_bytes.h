// Reading a whole input file into memory, with the reason when it fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ham4q::host {

// The file's bytes, or nullopt with `error` set: "cannot open: <reason>",
// "is a directory", "empty file", "cannot read: <reason>".
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error);

}  // namespace ham4q::host
