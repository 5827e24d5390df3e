// Bounds-checked reading of little- and big-endian fields from a file
// held in memory: a read past the end sets `failed` and gives 0, so a
// header parser checks once at the end instead of at every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ham4q::imaging {

class ByteCursor {
  public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t offset = 0) : bytes_(bytes), offset_(offset) {}

    std::uint32_t U8() { return Take(1) ? bytes_[offset_ - 1] : 0; }
    std::uint32_t U16Le() { return Take(2) ? bytes_[offset_ - 2] | (bytes_[offset_ - 1] << 8) : 0; }
    std::uint32_t U16Be() { return Take(2) ? (bytes_[offset_ - 2] << 8) | bytes_[offset_ - 1] : 0; }
    std::uint32_t U32Le() { return Take(4) ? U16At(offset_ - 4) | (U16At(offset_ - 2) << 16) : 0; }
    std::uint32_t U32Be() {
        if (!Take(4)) return 0;
        const auto* p = &bytes_[offset_ - 4];
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    void Skip(std::uint64_t count) {
        if (count > Remaining()) {
            failed_ = true;
            offset_ = bytes_.size();
        } else {
            offset_ += static_cast<std::size_t>(count);
        }
    }
    // The next `count` bytes, or an empty span (and failed) when fewer remain.
    std::span<const std::uint8_t> Bytes(std::uint64_t count) {
        if (!Take(count)) return {};
        return bytes_.subspan(offset_ - static_cast<std::size_t>(count), static_cast<std::size_t>(count));
    }

    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return bytes_.size() - offset_; }
    bool Failed() const { return failed_; }

  private:
    bool Take(std::uint64_t count) {
        if (count > Remaining()) {
            failed_ = true;
            offset_ = bytes_.size();
            return false;
        }
        offset_ += static_cast<std::size_t>(count);
        return true;
    }
    std::uint32_t U16At(std::size_t at) const { return bytes_[at] | (bytes_[at + 1] << 8); }

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_;
    bool failed_ = false;
};

}  // namespace ham4q::imaging
