#include "host/imaging/pnm_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/sample_scaling.h"

namespace ham4q::imaging {
namespace {

// Reads the tokens of a netpbm header (and of a plain raster): numbers
// separated by white space, with '#' comments running to the line's end.
// The end of the input, or a read that failed, ends the tokens.
class PnmText {
  public:
    PnmText(BlockReader& reader, std::uint64_t offset) : reader_(reader), at_(offset) {}

    void SkipSpace() {
        for (int c = Peek(); c >= 0; c = Peek()) {
            if (c == '#') {
                while (Peek() >= 0 && Peek() != '\n' && Peek() != '\r') ++at_;
            } else if (IsSpace(c)) {
                ++at_;
            } else {
                break;
            }
        }
    }
    // A decimal number; nullopt at the end, on a non-digit, or past `limit`.
    // The number must be followed by something: one that runs into the
    // end of the input may have been cut (49 read as 4), and netpbm
    // refuses it too.
    std::optional<std::uint32_t> Number(std::uint32_t limit) {
        SkipSpace();
        if (!IsDigit(Peek())) return std::nullopt;
        std::uint64_t value = 0;
        int c = Peek();
        for (; IsDigit(c); c = Peek()) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            ++at_;
            if (value > limit) return std::nullopt;
        }
        if (c < 0) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    // The value after the key of a PAM header line, as netpbm reads it:
    // the rest of the line is one decimal number, blanks around it allowed.
    std::optional<std::uint32_t> LineValue(std::uint32_t limit) {
        SkipBlanks();
        if (!IsDigit(Peek())) return std::nullopt;
        const auto value = Number(limit);
        SkipBlanks();
        if (Peek() >= 0 && Peek() != '\n') return std::nullopt;
        return value;
    }
    // One '0' or '1' of a plain PBM raster, where digits need no spaces.
    std::optional<std::uint32_t> Bit() {
        SkipSpace();
        const int c = Peek();
        if (c != '0' && c != '1') return std::nullopt;
        ++at_;
        return static_cast<std::uint32_t>(c - '0');
    }
    // A word of a PAM header line.
    std::string Word() {
        while (Peek() == ' ' || Peek() == '\t') ++at_;
        std::string word;
        for (int c = Peek(); c >= 0 && !IsSpace(c); c = Peek()) {
            word += static_cast<char>(c);
            ++at_;
        }
        return word;
    }
    void SkipLine() {
        while (Peek() >= 0 && Peek() != '\n') ++at_;
        if (Peek() >= 0) ++at_;
    }
    bool AtEnd() { return Peek() < 0; }
    bool NextIsSpace() { return IsSpace(Peek()); }
    std::uint64_t Offset() const { return at_; }
    void Advance() { ++at_; }

  private:
    int Peek() { return reader_.ByteAt(at_); }
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') ++at_;
    }
    static bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

    BlockReader& reader_;
    std::uint64_t at_;
};

struct PnmHeader {
    char kind = 0;  // '1'..'7'
    std::uint32_t width = 0, height = 0, depth = 1, maxval = 1;
    std::string tupleType;  // PAM only
    std::uint64_t rasterStart = 0;
    bool plain() const { return kind >= '1' && kind <= '3'; }
    bool bitmap() const { return kind == '1' || kind == '4'; }
    // A raw row as the file stores it.
    std::size_t storedRowBytes() const {
        if (kind == '4') return (width + 7) / 8;
        return std::size_t{width} * depth * (maxval < 256 ? 1 : 2);
    }
    // Every stored value is a valid sample: nothing to check in the raster.
    bool everySampleValid() const { return !plain() && (kind == '4' || maxval == 255 || maxval == 65535); }
};

constexpr std::uint32_t kSizeLimit = 1u << 30;  // more than any side we accept, no overflow

bool ReadClassicHeader(PnmText& text, PnmHeader& header, std::string& error) {
    const auto width = text.Number(kSizeLimit);
    // Read only if the width was there, so on failure the cursor stays where reading stopped, and
    // AtEnd chooses between a cut and a damaged file.
    const auto height = width ? text.Number(kSizeLimit) : std::nullopt;
    // A bitmap header carries no maxval, and its samples are 0 or 1.
    std::optional<std::uint32_t> maxval = 1;
    if (height && !header.bitmap()) maxval = text.Number(kSizeLimit);
    if (!width || !height || !maxval) {
        error = text.AtEnd() ? "truncated PNM file" : "damaged PNM file: bad header";
        return false;
    }
    header.width = *width;
    header.height = *height;
    header.maxval = *maxval;
    header.depth = header.kind == '3' || header.kind == '6' ? 3 : 1;
    // One white-space byte ends the header of a raw file.
    if (!header.plain()) {
        if (!text.NextIsSpace()) {
            error = text.AtEnd() ? "truncated PNM file" : "damaged PNM file: bad header";
            return false;
        }
        // Exactly one byte is taken, because the raster may itself begin with a byte such as 10
        // that looks like white space.
        text.Advance();
    }
    header.rasterStart = text.Offset();
    return true;
}

bool ReadPamHeader(PnmText& text, PnmHeader& header, std::string& error) {
    text.SkipLine();
    bool haveWidth = false, haveHeight = false, haveDepth = false, haveMaxval = false;
    for (;;) {
        if (text.AtEnd()) {
            error = "truncated PNM file";
            return false;
        }
        const std::string key = text.Word();
        if (key.empty() || key[0] == '#') {
            text.SkipLine();
            continue;
        }
        if (key == "ENDHDR") {
            text.SkipLine();
            break;
        }
        if (key == "TUPLTYPE") {
            header.tupleType = text.Word();
            text.SkipLine();
            continue;
        }
        const auto value = text.LineValue(kSizeLimit);
        if (!value) {
            error = text.AtEnd() ? "truncated PNM file" : "damaged PNM file: bad value for " + key;
            return false;
        }
        if (key == "WIDTH")
            header.width = *value, haveWidth = true;
        else if (key == "HEIGHT")
            header.height = *value, haveHeight = true;
        else if (key == "DEPTH")
            header.depth = *value, haveDepth = true;
        else if (key == "MAXVAL")
            header.maxval = *value, haveMaxval = true;
        else {
            error = "damaged PNM file: unknown header line " + key;
            return false;
        }
        text.SkipLine();
    }
    if (!haveWidth || !haveHeight || !haveDepth || !haveMaxval) {
        error = "damaged PNM file: PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL";
        return false;
    }
    if (header.depth < 1 || header.depth > 4) {
        error = "PAM pictures with " + std::to_string(header.depth) + " channels are not supported";
        return false;
    }
    header.rasterStart = text.Offset();
    return true;
}

// The PAM tuple types netpbm knows, with the channels each needs; a
// picture with fewer (an RGB_ALPHA of depth 1) would be read as something
// it is not. Other tuple types are read by their depth.
struct TupleType {
    const char* name;
    std::uint32_t leastDepth;
    bool bitmap;  // maxval 1
};
constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", 1, false}, {"GRAYSCALE_ALPHA", 2, false}, {"RGB", 3, false},
    {"RGB_ALPHA", 4, false}, {"BLACKANDWHITE", 1, true},    {"BLACKANDWHITE_ALPHA", 2, true},
};

bool TupleTypeFits(const PnmHeader& header, std::string& error) {
    for (const TupleType& type : kTupleTypes) {
        if (header.tupleType != type.name) continue;
        if (header.depth < type.leastDepth) {
            error = "damaged PNM file: depth " + std::to_string(header.depth) + " is too small for tuple type " +
                    type.name + " (at least " + std::to_string(type.leastDepth) + ")";
            return false;
        }
        if (type.bitmap && header.maxval != 1) {
            error = "damaged PNM file: maxval " + std::to_string(header.maxval) + " with tuple type " + type.name +
                    " (must be 1)";
            return false;
        }
    }
    return true;
}

bool ReadHeader(BlockReader& reader, PnmHeader& header, const ImageLimits& limits, std::string& error) {
    const auto signature = reader.Bytes(0, 2);
    if (signature.empty() || !HasPnmSignature(signature)) {
        error = "not a PNM file";
        return false;
    }
    header.kind = static_cast<char>(signature[1]);
    PnmText text(reader, 2);
    if (header.kind == '7' ? !ReadPamHeader(text, header, error) : !ReadClassicHeader(text, header, error))
        return false;
    if (header.maxval < 1 || header.maxval > 65535) {
        error = "damaged PNM file: maxval " + std::to_string(header.maxval) + " is not 1 to 65535";
        return false;
    }
    if (header.kind == '7' && !TupleTypeFits(header, error)) return false;
    return CheckImageSize(header.width, header.height, limits, error);
}

// The raster a raw file must hold, or the least a plain one can be
// (one character per sample).
std::uint64_t MinimumRasterBytes(const PnmHeader& header) {
    if (header.plain()) return std::uint64_t{header.width} * header.height * header.depth;
    return std::uint64_t{header.storedRowBytes()} * header.height;
}

// Delivers rows converted from the file as they are asked for.
class PnmSource final : public ImageSource {
  public:
    PnmSource(std::unique_ptr<InputBytes> input, const PnmHeader& header, std::size_t blockBytes)
        : input_(std::move(input)), reader_(*input_, blockBytes), header_(header), plainAt_(header.rasterStart) {
        format_.width = static_cast<int>(header.width);
        format_.height = static_cast<int>(header.height);
        format_.mode = header.depth >= 3 ? ColorMode::Rgb : ColorMode::Grayscale;
        // 256 entries cover every sample of an 8-bit maxval; wider maxvals
        // are scaled one by one.
        scale_.resize(header.maxval < 256 ? header.maxval + 1 : 0);
        for (std::uint32_t v = 0; v < scale_.size(); ++v) scale_[v] = ScaleToByte(v, header.maxval);
    }

    const ImageFormat& Format() const override { return format_; }

    void ReadRow(int row, std::span<std::uint8_t> out) override {
        if (rowError_.empty() && ConvertRow(row, out, rowError_)) return;
        std::fill(out.begin(), out.end(), std::uint8_t{0});
    }
    std::string_view RowError() const override { return rowError_; }

    // Converts every row once: the whole raster's damage, found now.
    bool CheckRaster(std::string& error) {
        std::vector<std::uint8_t> row(format_.RowBytes());
        for (int y = 0; y < format_.height; ++y)
            if (!ConvertRow(y, row, error)) return false;
        return true;
    }

  private:
    bool ConvertRow(int row, std::span<std::uint8_t> out, std::string& error) {
        // A walk that starts again from the top reads the file again.
        if (row <= lastRow_) reader_.Forget();
        lastRow_ = row;
        const bool ok = header_.plain() ? PlainRow(row, out, error) : RawRow(row, out, error);
        if (!ok && reader_.Failed()) error = reader_.Error().empty() ? "truncated PNM file" : reader_.Error();
        return ok;
    }

    bool RawRow(int row, std::span<std::uint8_t> out, std::string& error) {
        const std::size_t stored = header_.storedRowBytes();
        const auto bytes =
            reader_.Bytes(header_.rasterStart + std::uint64_t{stored} * static_cast<std::uint64_t>(row), stored);
        if (bytes.empty()) {
            error = "truncated PNM file";
            return false;
        }
        const std::uint32_t width = header_.width;
        if (header_.kind == '4') {
            for (std::uint32_t x = 0; x < width; ++x) out[x] = (bytes[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            return true;
        }
        const std::uint32_t depth = header_.depth;
        const std::uint32_t kept = depth >= 3 ? 3 : 1;  // alpha, the last channel of 2 or 4, is dropped
        if (header_.maxval == 255 && depth == kept) {
            std::copy(bytes.begin(), bytes.end(), out.begin());
            return true;
        }
        const bool wide = header_.maxval >= 256;
        auto* to = out.data();
        for (std::size_t at = 0, pixel = 0; pixel < width; ++pixel) {
            for (std::uint32_t channel = 0; channel < depth; ++channel) {
                const std::uint32_t value = wide ? (std::uint32_t{bytes[at]} << 8) | bytes[at + 1] : bytes[at];
                at += wide ? 2 : 1;
                if (value > header_.maxval) {
                    error = SampleTooLarge(value);
                    return false;
                }
                if (channel < kept) *to++ = wide ? ScaleToByte(value, header_.maxval) : scale_[value];
            }
        }
        return true;
    }

    // A plain raster is found from its start when a row before the next
    // one is asked for; rows ahead are skipped by converting them.
    bool PlainRow(int row, std::span<std::uint8_t> out, std::string& error) {
        if (row < plainRow_) {
            plainRow_ = 0;
            plainAt_ = header_.rasterStart;
        }
        std::vector<std::uint8_t> skipped;
        while (plainRow_ < row) {
            skipped.resize(out.size());
            if (!NextPlainRow(skipped, error)) return false;
        }
        return NextPlainRow(out, error);
    }

    bool NextPlainRow(std::span<std::uint8_t> out, std::string& error) {
        PnmText text(reader_, plainAt_);
        const std::uint32_t kept = header_.depth >= 3 ? 3 : 1;
        auto* to = out.data();
        for (std::uint32_t pixel = 0; pixel < header_.width; ++pixel) {
            for (std::uint32_t channel = 0; channel < header_.depth; ++channel) {
                const auto value = header_.bitmap() ? text.Bit() : text.Number(65535);
                if (!value) {
                    error = text.AtEnd() ? "truncated PNM file" : "damaged PNM file: bad sample";
                    return false;
                }
                if (*value > header_.maxval) {
                    error = SampleTooLarge(*value);
                    return false;
                }
                if (channel >= kept) continue;
                if (header_.kind == '1')
                    *to++ = *value ? 0 : 255;
                else
                    *to++ = scale_.empty() ? ScaleToByte(*value, header_.maxval) : scale_[*value];
            }
        }
        plainAt_ = text.Offset();
        ++plainRow_;
        return true;
    }

    std::string SampleTooLarge(std::uint32_t value) const {
        return "damaged PNM file: sample " + std::to_string(value) + " exceeds maxval " +
               std::to_string(header_.maxval);
    }

    std::unique_ptr<InputBytes> input_;
    BlockReader reader_;
    PnmHeader header_;
    ImageFormat format_;
    std::vector<std::uint8_t> scale_;
    int lastRow_ = -1;  // the row converted last
    int plainRow_ = 0;  // the row plainAt_ starts
    std::uint64_t plainAt_;
    std::string rowError_;
};

}  // namespace

std::unique_ptr<ImageSource> OpenPnm(std::unique_ptr<InputBytes> input, std::string& error, std::size_t blockBytes,
                                     const ImageLimits& limits) {
    PnmHeader header;
    {
        BlockReader reader(*input, blockBytes);
        if (!ReadHeader(reader, header, limits, error)) {
            if (reader.Failed() && !reader.Error().empty()) error = reader.Error();
            return nullptr;
        }
    }
    if (MinimumRasterBytes(header) > input->Size() - header.rasterStart) {
        error = "truncated PNM file";
        return nullptr;
    }
    auto source = std::make_unique<PnmSource>(std::move(input), header, blockBytes);
    if (!header.everySampleValid() && !source->CheckRaster(error)) return nullptr;
    return source;
}

std::unique_ptr<ImageSource> DecodePnm(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits) {
    if (!HasPnmSignature(bytes)) {
        error = "not a PNM file";
        return nullptr;
    }
    return OpenPnm(std::make_unique<MemoryInput>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), error,
                   kReadBlockBytes, limits);
}

}  // namespace ham4q::imaging
