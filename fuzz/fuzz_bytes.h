// Reads a fuzz input as a sequence of choices; past the end every read
// gives zero, so any input is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ham4q::fuzz {

class FuzzBytes {
  public:
    explicit FuzzBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t Byte() { return empty() ? 0 : bytes_[at_++]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    std::uint32_t Long() { return Word() | std::uint32_t{Word()} << 16; }
    // A value in [low, high].
    int Between(int low, int high) { return low + static_cast<int>(Word() % static_cast<unsigned>(high - low + 1)); }
    bool Flag() { return Byte() & 1; }
    // Up to `most` bytes, as a length byte then the bytes.
    std::string Text(std::size_t most) {
        std::size_t length = Byte() % (most + 1);
        std::string text;
        while (text.size() < length && !empty()) text.push_back(static_cast<char>(Byte()));
        return text;
    }
    std::span<const std::uint8_t> Rest() {
        auto rest = bytes_.subspan(std::min(at_, bytes_.size()));
        at_ = bytes_.size();
        return rest;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace ham4q::fuzz
