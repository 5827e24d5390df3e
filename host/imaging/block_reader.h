// Reading an input through one buffer of a block at a time: a reader
// going forward through the file gets each piece from the block in hand
// and a fresh block starting where it asks once it steps past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/imaging/input_bytes.h"

namespace ham4q::imaging {

// Large enough that a pass over a file costs few reads, small enough to
// be nothing beside the module's own buffers.
inline constexpr std::size_t kReadBlockBytes = std::size_t{256} << 10;

class BlockReader {
  public:
    BlockReader(InputBytes& input, std::size_t blockBytes = kReadBlockBytes)
        : input_(input), blockBytes_(blockBytes < 1 ? 1 : blockBytes) {}

    std::uint64_t Size() const { return input_.Size(); }

    // The `length` bytes at `offset`, or an empty span when they lie past
    // Size() or could not be read (Failed() then says why).
    std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::size_t length);

    // The byte at `offset`, or -1 past Size() or when it could not be read.
    int ByteAt(std::uint64_t offset) {
        if (offset - start_ < held_) return buffer_[static_cast<std::size_t>(offset - start_)];
        const auto bytes = Bytes(offset, 1);
        return bytes.empty() ? -1 : bytes[0];
    }

    // Lets go of the block in hand, so that the next piece asked for is
    // read from the input again (a new walk over a file that may have
    // changed meanwhile).
    void Forget() { held_ = 0; }

    // A read came back short (the file was cut since it was opened), found
    // the file changed, or failed.
    bool Failed() const { return failed_; }
    // "cannot read: <reason>" for a failed read, "file changed while it
    // was read" for a changed file, empty for a short one.
    const std::string& Error() const { return error_; }

  private:
    InputBytes& input_;
    std::size_t blockBytes_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace ham4q::imaging
