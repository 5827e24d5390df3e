// Opening an input file, with the reason when it fails: a regular file is
// kept open and read where needed, anything else (standard input, a pipe,
// a device, a file of /proc that tells no size) is read into memory with a
// bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/imaging/input_bytes.h"

namespace ham4q::imaging {

// No input is read past this size: pipes and devices have no size to
// check beforehand, and /dev/zero never ends.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

// A look at an input's first `bytes` bytes (all of it when it is
// shorter) before anything more is read: `accepts` refuses the input,
// with `error` set, by returning false. A stream that never ends
// (/dev/zero) is then refused after its first bytes, not after 1 GiB.
struct HeadCheck {
    std::size_t bytes = 0;
    std::function<bool(std::span<const std::uint8_t> head, std::string& error)> accepts;
};

// Asked while a pipe, a FIFO or a device is waited for (and at least every
// tenth of a second then): when it returns true, the open or the read ends
// with "interrupted". The command sets it to its signal flag; without one,
// such inputs are waited for as long as they take.
void SetReadStop(bool (*stop)());

// The input at `path` ("-" is standard input), or nullptr with `error`
// set: "cannot open: <reason>", "is a directory", "empty file", "cannot
// read: <reason>", "input is larger than 1 GiB" (an input without a size
// past `limit`), "interrupted", or what `head` refused. A regular file of
// any size is opened; `limit` holds for it only when it is taken whole. A
// regular file that tells no size (those of /proc) is read as a stream. Throws
// std::bad_alloc when an input without a size does not fit in memory.
std::unique_ptr<InputBytes> OpenInput(const std::string& path, std::string& error, std::size_t limit = kMaxInputBytes,
                                      const HeadCheck& head = {});

// The file's bytes, with the same errors.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error,
                                                       std::size_t limit = kMaxInputBytes);

}  // namespace ham4q::imaging
