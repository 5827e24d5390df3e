// Opening an input file, with the reason when it fails: a regular file is
// kept open and read where needed, anything else (standard input, a pipe,
// a device) is read into memory with a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/imaging/input_bytes.h"

namespace ham4q::host {

// No input is read past this size: pipes and devices have no size to
// check beforehand, and /dev/zero never ends.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// The input at `path` ("-" is standard input), or nullptr with `error`
// set: "cannot open: <reason>", "is a directory", "empty file", "cannot
// read: <reason>", "input is larger than 1 GiB" (an input without a size
// past `limit`). A regular file of any size is opened; `limit` holds for
// it only when it is taken whole. Throws std::bad_alloc when an input
// without a size does not fit in memory.
std::unique_ptr<InputBytes> OpenInput(const std::string& path, std::string& error, std::size_t limit = kMaxInputBytes);

// The file's bytes, with the same errors.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t limit = kMaxInputBytes);

}  // namespace ham4q::host
