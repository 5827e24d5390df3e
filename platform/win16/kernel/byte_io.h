// Little-endian byte writing and bounds-checked reading for the layer's
// binary formats.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win16::detail {

// Appends to a growing buffer. The wider writes split down to U8, low byte first, so the result is
// the same whatever the host's byte order.
class ByteWriter {
  public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Text(const std::string& s) {  // NUL-terminated
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        U8(0);
    }
    void Counted(const std::string& s) {  // u8 length, then the characters
        U8(static_cast<std::uint8_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.begin() + std::min<std::size_t>(s.size(), 255));
    }
    void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // Pads with zeros to a multiple of 4 counted from the start of the buffer: size 5 gains three
    // bytes, size 8 none.
    void AlignTo4() {
        while (bytes_.size() % 4) U8(0);
    }
    // Overwrites two bytes already written, low byte first, without growing the buffer; at + 1
    // must be below Size().
    void PatchU16(std::size_t at, std::uint16_t v) {
        bytes_[at] = static_cast<std::uint8_t>(v);
        bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::size_t Size() const { return bytes_.size(); }
    // Moves the buffer out, so the writer is empty afterwards.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Every read checks the remaining length; a failed read sets ok() false
// and returns zeros, so a parser checks once at the end.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8() {
        if (!Need(1)) return 0;
        return bytes_[at_++];
    }
    std::uint16_t U16() {
        // The low byte is read in its own statement because C++ fixes no evaluation order for the
        // operands of |. Bytes 34 12 give 0x1234.
        std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    // Consumes the NUL but does not return it. If the input ends first, the characters read so far
    // come back with ok() false.
    std::string Text() {
        std::string s;
        while (ok_) {
            std::uint8_t c = U8();
            if (!ok_ || c == 0) break;
            s += static_cast<char>(c);
        }
        return s;
    }
    std::string Counted() {
        std::size_t n = U8();
        // After a failed length read n is 0, yet Need(0) still fails because ok_ stays false.
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        if (!Need(n)) return {};
        std::vector<std::uint8_t> b(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return b;
    }
    void Skip(std::size_t n) {
        if (Need(n)) at_ += n;
    }
    // The step is cut to what remains, so input that ends without its final padding is not a
    // failure.
    void AlignTo4() { Skip((4 - at_ % 4) % 4 > Remaining() ? Remaining() : (4 - at_ % 4) % 4); }
    std::size_t Offset() const { return at_; }
    std::size_t Remaining() const { return bytes_.size() - at_; }
    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }

  private:
    // Compares with the bytes left rather than adding n to at_, which could wrap for a huge n.
    // This relies on at_ never passing the end.
    bool Need(std::size_t n) {
        if (!ok_ || n > bytes_.size() - at_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace win16::detail
