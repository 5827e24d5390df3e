/*
 * Finds the orientation tag by walking the container's own structure and copies a picture's pixels
 * into upright order. ExifOrientation picks a walker from the file's first bytes; the JPEG, PNG
 * and WebP walkers hop from header to header until they find the EXIF block, and all four formats
 * end in TiffOrientation. Anything missing, malformed or unreadable on that path yields 1, so no
 * error is reported from it. TurnedUpright works separately: it takes the orientation as a number
 * and reads its rows from an ImageSource.
 */
#include "host/imaging/orientation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ham4q::imaging {
namespace {

// A file read at offsets; a short or failed read gives fewer bytes.
class OpenedFile {
  public:
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; Regular() then turns
    // such a path away before anything is read.
    explicit OpenedFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenedFile() {
        if (fd_ >= 0) close(fd_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    bool Regular() const {
        struct stat status;
        return fd_ >= 0 && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    }
    // The buffer is allocated at the full `count` before reading, so callers bound a length taken
    // from the file first. pread may deliver less than asked, hence the loop; end of file or an
    // error ends it and the result shrinks to what arrived.
    std::vector<std::uint8_t> Read(std::uint64_t at, std::size_t count) const {
        std::vector<std::uint8_t> bytes(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(at + done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }

  private:
    int fd_;
};

// An EXIF block is larger than any orientation needs past this.
constexpr std::size_t kLongestExif = 1 << 20;

// The bytes 01 12 give 0x0112 here and 0x1201 in Little. `count` may be at most 4, or the leading
// bytes would be shifted out.
std::uint32_t Big(const std::uint8_t* p, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | p[i];
    return value;
}

std::uint32_t Little(const std::uint8_t* p, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// Tag 0x0112 of the first directory of a TIFF structure ("II*\0" or
// "MM\0*" and what follows), or 1.
int TiffOrientation(const std::vector<std::uint8_t>& tiff) {
    if (tiff.size() < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto read = [&](std::size_t at, int count) -> std::uint32_t {
        return little ? Little(&tiff[at], count) : Big(&tiff[at], count);
    };
    if (read(2, 2) != 42) return 1;
    // Held in 64 bits so that adding to an offset near 4 GiB cannot wrap round and slip past the
    // size checks below.
    const std::uint64_t directory = read(4, 4);
    if (directory + 2 > tiff.size()) return 1;
    const std::uint32_t entries = read(directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12ull * i;
        // Covers every read of this 12-byte entry, so the entry count, which comes from the file,
        // cannot lead past the buffer.
        if (entry + 12 > tiff.size()) return 1;
        // SHORT, one value, held in the entry itself.
        if (read(entry, 2) == 0x0112 && read(entry + 2, 2) == 3 && read(entry + 4, 4) >= 1) {
            const std::uint32_t orientation = read(entry + 8, 2);
            return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
        }
    }
    return 1;
}

// JPEG: the APP1 segment that starts "Exif\0\0", before the scan.
int JpegOrientation(const OpenedFile& file) {
    std::uint64_t at = 2;
    // The cap bounds the number of reads a file made of many tiny segments can cause.
    for (int segments = 0; segments < 256; ++segments) {
        const auto marker = file.Read(at, 4);
        if (marker.size() < 4 || marker[0] != 0xFF) return 1;
        const int kind = marker[1];
        if (kind == 0xDA || kind == 0xD9) return 1;  // the scan, or the end
        const std::uint32_t length = Big(&marker[2], 2);
        if (length < 2) return 1;
        // The length counts its own two bytes, so 8 is the least that leaves room for the six
        // bytes compared below.
        if (kind == 0xE1 && length >= 8) {
            const auto segment = file.Read(at + 4, length - 2);
            if (segment.size() == length - 2u && std::memcmp(segment.data(), "Exif\0\0", 6) == 0)
                return TiffOrientation({segment.begin() + 6, segment.end()});
        }
        at += 2 + length;
    }
    return 1;
}

// PNG: the eXIf chunk.
int PngOrientation(const OpenedFile& file) {
    std::uint64_t at = 8;
    for (int chunks = 0; chunks < 4096; ++chunks) {
        const auto head = file.Read(at, 8);
        if (head.size() < 8) return 1;
        const std::uint32_t length = Big(head.data(), 4);
        if (std::memcmp(&head[4], "eXIf", 4) == 0)
            return length <= kLongestExif ? TiffOrientation(file.Read(at + 8, length)) : 1;
        if (std::memcmp(&head[4], "IEND", 4) == 0) return 1;
        // Skips length, type and checksum (4 bytes each) plus the data: a 13-byte chunk at 8 puts
        // the next at 33.
        at += 12ull + length;
    }
    return 1;
}

// WebP: the RIFF chunk "EXIF", often after the picture's data.
int WebpOrientation(const OpenedFile& file) {
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < 4096; ++chunks) {
        const auto head = file.Read(at, 8);
        if (head.size() < 8) return 1;
        const std::uint32_t length = Little(&head[4], 4);
        if (std::memcmp(head.data(), "EXIF", 4) == 0) {
            if (length > kLongestExif) return 1;
            auto exif = file.Read(at + 8, length);
            // Some writers keep the JPEG segment's "Exif\0\0" in front.
            if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
                exif.erase(exif.begin(), exif.begin() + 6);
            return TiffOrientation(exif);
        }
        // RIFF pads odd chunks to an even size: a 5-byte chunk at 12 puts the next at 12 + 8 + 5 +
        // 1 = 26.
        at += 8ull + length + (length & 1);
    }
    return 1;
}

}  // namespace

int ExifOrientation(const std::string& path) {
    OpenedFile file(path);
    if (!file.Regular()) return 1;
    // Twelve bytes reach the end of "WEBP", the furthest signature tested; a shorter file counts
    // as untagged.
    const auto head = file.Read(0, 12);
    if (head.size() < 12) return 1;
    if (head[0] == 0xFF && head[1] == 0xD8) return JpegOrientation(file);
    if (std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return PngOrientation(file);
    if (std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(&head[8], "WEBP", 4) == 0) return WebpOrientation(file);
    // Only the first kLongestExif bytes are searched, so a directory lying beyond them gives 1.
    if (std::memcmp(head.data(), "II*\0", 4) == 0 || std::memcmp(head.data(), "MM\0*", 4) == 0)
        return TiffOrientation(file.Read(0, kLongestExif));
    return 1;
}

std::unique_ptr<ImageSource> TurnedUpright(ImageSource& source, int orientation, std::string& error) {
    ImageFormat format = source.Format();
    // Kept as the stored sizes, because `format` may have its sides swapped before the mapping
    // below needs them.
    const int width = format.width, height = format.height;
    const std::size_t pixelBytes = static_cast<std::size_t>(BytesPerPixel(format.mode));
    std::vector<std::uint8_t> stored(format.RowBytes() * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        source.ReadRow(y,
                       std::span(stored).subspan(format.RowBytes() * static_cast<std::size_t>(y), format.RowBytes()));
    if (!source.RowError().empty()) {
        error = std::string(source.RowError());
        return nullptr;
    }
    if (SwapsSides(orientation)) std::swap(format.width, format.height);
    std::vector<std::uint8_t> upright(stored.size());
    // Each upright pixel (x, y) comes from the stored pixel (sx, sy).
    for (int y = 0; y < format.height; ++y)
        for (int x = 0; x < format.width; ++x) {
            int sx = x, sy = y;
            // For 6 with a stored 4 x 2 picture, the upright one is 2 x 4, and its pixel (0, 0)
            // comes from stored (0, 1), the bottom left corner: a quarter turn clockwise. Values
            // without a case copy the picture unchanged.
            switch (orientation) {
                case 2: sx = width - 1 - x; break;
                case 3: sx = width - 1 - x, sy = height - 1 - y; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = height - 1 - x; break;
                case 7: sx = width - 1 - y, sy = height - 1 - x; break;
                case 8: sx = width - 1 - y, sy = x; break;
                default: break;
            }
            std::memcpy(&upright[(static_cast<std::size_t>(y) * format.width + x) * pixelBytes],
                        &stored[(static_cast<std::size_t>(sy) * width + sx) * pixelBytes], pixelBytes);
        }
    return std::make_unique<MemoryImage>(format, std::move(upright));
}

}  // namespace ham4q::imaging
