/*
 * Decodes netpbm pictures, kinds 1 to 7, to 8-bit grayscale or RGB in memory. DecodePnm takes the
 * kind from the second byte, has the classic or PAM header reader fill a PnmHeader through a
 * shared PnmText cursor, and then checks maxval, sides and raster size in that order. Those checks
 * must come before the pixels are read, because the raw paths index the bytes without bounds tests
 * of their own. Raw bitmaps are unpacked row by row; the other kinds go through SampleReader and
 * are brought from maxval to 0..255.
 */
#include "host/imaging/pnm_reader.h"

#include <optional>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/sample_scaling.h"

namespace ham4q::host {
namespace {

// Reads the tokens of a netpbm header (and of a plain raster): numbers
// separated by white space, with '#' comments running to the line's end.
class PnmText {
  public:
    explicit PnmText(std::span<const std::uint8_t> bytes, std::size_t offset) : bytes_(bytes), at_(offset) {}

    // Stops on the first byte that is neither space nor comment, or at the end. A comment's line
    // break is left for the space branch to take on the next turn.
    void SkipSpace() {
        while (at_ < bytes_.size()) {
            if (bytes_[at_] == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
            } else if (IsSpace(bytes_[at_])) {
                ++at_;
            } else {
                break;
            }
        }
    }
    // A decimal number; nullopt at the end, on a non-digit, or past `limit`.
    std::optional<std::uint32_t> Number(std::uint32_t limit) {
        SkipSpace();
        if (at_ >= bytes_.size() || !IsDigit(bytes_[at_])) return std::nullopt;
        std::uint64_t value = 0;
        while (at_ < bytes_.size() && IsDigit(bytes_[at_])) {
            value = value * 10 + (bytes_[at_++] - '0');
            // Testing after each digit keeps value small, so a long run of digits is refused
            // before 64 bits could overflow.
            if (value > limit) return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }
    // One '0' or '1' of a plain PBM raster, where digits need no spaces.
    std::optional<std::uint32_t> Bit() {
        SkipSpace();
        // Takes a single digit, so 0110 gives four samples where Number would read one.
        if (at_ >= bytes_.size() || (bytes_[at_] != '0' && bytes_[at_] != '1')) return std::nullopt;
        return static_cast<std::uint32_t>(bytes_[at_++] - '0');
    }
    // A word of a PAM header line.
    std::string Word() {
        while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\t')) ++at_;
        // Stays on the current line: at a line break or the end the word is empty, which
        // ReadPamHeader uses to spot blank lines and missing values.
        std::string word;
        while (at_ < bytes_.size() && !IsSpace(bytes_[at_])) word += static_cast<char>(bytes_[at_++]);
        return word;
    }
    void SkipLine() {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
        if (at_ < bytes_.size()) ++at_;
    }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    bool NextIsSpace() const { return at_ < bytes_.size() && IsSpace(bytes_[at_]); }
    std::size_t Offset() const { return at_; }
    // No bounds test here: call it after NextIsSpace has returned true.
    void Advance() { ++at_; }

  private:
    static bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

struct PnmHeader {
    char kind = 0;  // '1'..'7'
    std::uint32_t width = 0, height = 0, depth = 1, maxval = 1;
    std::size_t rasterStart = 0;
    // Plain kinds hold samples as text. Kind 7 is neither plain nor bitmap, so it is read as raw
    // samples.
    bool plain() const { return kind >= '1' && kind <= '3'; }
    bool bitmap() const { return kind == '1' || kind == '4'; }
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

// All of `word` as a decimal number up to `limit`.
std::optional<std::uint32_t> DecimalValue(const std::string& word, std::uint32_t limit) {
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool ReadPamHeader(PnmText& text, PnmHeader& header, std::string& error) {
    // The cursor is just behind the two kind characters; the rest of that line is dropped.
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
            text.SkipLine();
            continue;
        }
        // The value is one decimal number on the key's own line.
        const std::string word = text.Word();
        const auto value = DecimalValue(word, kSizeLimit);
        // A second word on the line is refused too, so WIDTH 4 5 is damaged.
        if (!value || !text.Word().empty()) {
            error = text.AtEnd() && word.empty() ? "truncated PNM file" : "damaged PNM file: bad value for " + key;
            return false;
        }
        if (key == "WIDTH") header.width = *value, haveWidth = true;
        else if (key == "HEIGHT") header.height = *value, haveHeight = true;
        else if (key == "DEPTH") header.depth = *value, haveDepth = true;
        else if (key == "MAXVAL") header.maxval = *value, haveMaxval = true;
        else {
            error = "damaged PNM file: unknown header line " + key;
            return false;
        }
        text.SkipLine();
    }
    // The flags are needed because depth and maxval default to 1, which would hide a missing line.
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

// Reads samples one after another, plain or raw, and checks each against
// maxval.
class SampleReader {
  public:
    // Keeps a reference to header and a view of bytes, so both must outlive the reader. Plain
    // samples move text_, raw ones move at_.
    SampleReader(std::span<const std::uint8_t> bytes, const PnmHeader& header)
        : bytes_(bytes), header_(header), text_(bytes, header.rasterStart), at_(header.rasterStart) {}

    // The next sample, or nullopt with `error` set.
    std::optional<std::uint32_t> Next(std::string& error) {
        std::optional<std::uint32_t> value;
        if (header_.plain()) {
            value = header_.bitmap() ? text_.Bit() : text_.Number(65535);
            if (!value) error = text_.AtEnd() ? "truncated PNM file" : "damaged PNM file: bad sample";
        } else if (header_.maxval < 256) {
            // No end test: DecodePnm has already compared MinimumRasterBytes with what the file
            // holds.
            value = bytes_[at_++];
        } else {
            // High byte first: 0x01 0x2C is 300.
            value = (std::uint32_t{bytes_[at_]} << 8) | bytes_[at_ + 1];
            at_ += 2;
        }
        // This also keeps the value a valid index into DecodePnm's scale table.
        if (value && *value > header_.maxval) {
            error = "damaged PNM file: sample " + std::to_string(*value) + " exceeds maxval " + std::to_string(header_.maxval);
            return std::nullopt;
        }
        return value;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    const PnmHeader& header_;
    PnmText text_;
    std::size_t at_;
};

// The raster a raw file must hold, or the least a plain one can be
// (one character per sample).
std::uint64_t MinimumRasterBytes(const PnmHeader& header) {
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    // Rows are padded to whole bytes: 10 pixels take 2 bytes, so 10 x 3 needs 6.
    if (header.kind == '4') return (header.width + 7) / 8 * std::uint64_t{header.height};
    const std::uint64_t samples = pixels * header.depth;
    // A raw 3 x 2 picture of depth 3 needs 18 bytes with maxval 255 and 36 with maxval 65535.
    return header.plain() || header.maxval < 256 ? samples : samples * 2;
}

}  // namespace

std::unique_ptr<ImageSource> DecodePnm(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!HasPnmSignature(bytes)) {
        error = "not a PNM file";
        return nullptr;
    }
    PnmHeader header;
    header.kind = static_cast<char>(bytes[1]);
    PnmText text(bytes, 2);
    if (header.kind == '7' ? !ReadPamHeader(text, header, error) : !ReadClassicHeader(text, header, error)) return nullptr;
    if (header.maxval < 1 || header.maxval > 65535) {
        error = "damaged PNM file: maxval " + std::to_string(header.maxval) + " is not 1 to 65535";
        return nullptr;
    }
    // Comes before the size arithmetic below, which with sides up to 32767 cannot overflow 64
    // bits.
    if (!FitsImageLimits(header.width, header.height)) {
        error = ImageSizeError(header.width, header.height);
        return nullptr;
    }
    // rasterStart is at most bytes.size(), so the subtraction cannot wrap. The refusal also comes
    // before the pixel buffer is allocated.
    if (MinimumRasterBytes(header) > bytes.size() - header.rasterStart) {
        error = "truncated PNM file";
        return nullptr;
    }

    ImageFormat format;
    format.width = static_cast<int>(header.width);
    format.height = static_cast<int>(header.height);
    format.mode = header.depth >= 3 ? ColorMode::Rgb : ColorMode::Grayscale;
    const std::uint32_t kept = header.depth >= 3 ? 3 : 1;  // alpha, the last channel of 2 or 4, is dropped
    std::vector<std::uint8_t> pixels(format.RowBytes() * format.height);
    auto out = pixels.begin();

    if (header.kind == '4') {
        const std::size_t rowBytes = (header.width + 7) / 8;
        for (std::uint32_t y = 0; y < header.height; ++y) {
            const auto* row = bytes.data() + header.rasterStart + y * rowBytes;
            // The leftmost pixel is the top bit: x = 10 is bit 5 of row[1]. A set bit is black, so
            // it becomes 0.
            for (std::uint32_t x = 0; x < header.width; ++x) *out++ = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
        return std::make_unique<MemoryImage>(format, std::move(pixels));
    }

    // 256 entries cover every sample of an 8-bit maxval; wider maxvals
    // are scaled one by one.
    std::vector<std::uint8_t> scale(header.maxval < 256 ? header.maxval + 1 : 0);
    // Maxval 15 gives 16 entries, one for each sample Next can return.
    for (std::uint32_t v = 0; v < scale.size(); ++v) scale[v] = ScaleToByte(v, header.maxval);
    SampleReader samples(bytes, header);
    for (std::uint64_t pixel = 0; pixel < std::uint64_t{header.width} * header.height; ++pixel) {
        for (std::uint32_t channel = 0; channel < header.depth; ++channel) {
            const auto value = samples.Next(error);
            if (!value) return nullptr;
            // Dropped channels are still read, to keep the reader in step with the raster.
            if (channel >= kept) continue;
            if (header.kind == '1') *out++ = *value ? 0 : 255;
            else *out++ = scale.empty() ? ScaleToByte(*value, header.maxval) : scale[*value];
        }
    }
    return std::make_unique<MemoryImage>(format, std::move(pixels));
}

}  // namespace ham4q::host
