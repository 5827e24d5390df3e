// Reading a whole input file into memory, with the reason when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ham4q::host {

// No input is read past this size: pipes and devices have no size to
// check beforehand, and /dev/zero never ends.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The file's bytes ("-" is standard input), or nullopt with `error` set:
// "cannot open: <reason>", "is a directory", "empty file", "cannot read:
// <reason>", "input is larger than 1 GiB" (past `limit`). Throws
// std::bad_alloc when the bytes do not fit in memory.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t limit = kMaxInputBytes);

}  // namespace ham4q::host
