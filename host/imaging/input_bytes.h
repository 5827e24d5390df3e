// An input file read where its bytes are needed: a regular file through
// pread, as often as a reader likes, or bytes already held in memory (a
// pipe or standard input, which cannot be read twice).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ham4q::imaging {

enum class ReadOutcome {
    Ok,
    Short,    // fewer bytes than the size known at opening: the file was cut since
    Changed,  // the file was written to since it was opened
    Failed,   // the system refused the read
};

class InputBytes {
  public:
    virtual ~InputBytes() = default;
    // The size when opened; nothing past it is read.
    virtual std::uint64_t Size() const = 0;
    // Fills `out` with the bytes at `offset` (offset + out.size() <= Size()).
    // A file that is shorter than when opened is Short; one written to
    // otherwise (its modification time moved) is Changed, with `error`
    // "file changed while it was read": its rows could come from two
    // different pictures. On Failed, `error` is "cannot read: <reason>".
    virtual ReadOutcome ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) = 0;
    // Every byte, for the decoders that need the file whole; the input is
    // empty afterwards. nullopt with `error` set when the bytes cannot be had.
    virtual std::optional<std::vector<std::uint8_t>> TakeAll(std::string& error) = 0;
};

// Bytes held in memory.
class MemoryInput final : public InputBytes {
  public:
    explicit MemoryInput(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    ReadOutcome ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) override;
    std::optional<std::vector<std::uint8_t>> TakeAll(std::string& error) override;

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace ham4q::imaging
