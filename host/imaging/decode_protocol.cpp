/*
 * Helpers for both ends of the decoding pipe: whole transfers over descriptors, a memory limit
 * worked out from the picture size, and two readers of diagnostic text, one that spots memory
 * failures and one that condenses the output for display.
 */
#include "host/imaging/decode_protocol.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace ham4q::imaging::decode {

// A fixed 1 GiB plus 24 bytes a pixel: 100 million pixels add 2.4 GB to it.
std::uint64_t AddressSpaceFor(std::uint64_t maxPixels) {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 30;
    constexpr std::uint64_t kPerPixel = 24;
    return kBase + maxPixels * kPerPixel;
}

// Only the text is lowered, so a phrase added here must be in lower case or it never matches.
bool SaysMemoryRanOut(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view phrase :
         {"out of memory", "cannot allocate memory", "not enough memory", "failed to allocate", "unable to allocate",
          "allocation failed", "memory allocation", "error creating thread", "resource temporarily unavailable",
          "failed to map segment", "std::bad_alloc"})
        if (lower.find(phrase) != std::string::npos) return true;
    return false;
}

// A pipe may take only part of the data, so each pass goes on from where the last write stopped.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// End of data before `size` bytes gives false, with the bytes already read left in the buffer.
bool ReadAll(int fd, void* data, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Works backwards from the end, so of repeated lines the last one keeps its place: "a\nb\na\n"
// with `lines` 2 gives "b; a".
std::string LastLines(std::string_view text, int lines) {
    std::vector<std::string> kept;
    while (!text.empty() && static_cast<int>(kept.size()) < lines) {
        std::size_t end = text.size();
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
        if (end == 0) break;
        const std::size_t start = text.rfind('\n', end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        std::string line(text.substr(from, std::min<std::size_t>(end - from, 160)));
        std::replace_if(
            line.begin(), line.end(), [](unsigned char c) { return c < 0x20; }, ' ');
        // Compared after the cut, so lines that differ only beyond 160 characters count as
        // repeats.
        if (std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(line);
        text = text.substr(0, from);
    }
    std::string joined;
    for (auto line = kept.rbegin(); line != kept.rend(); ++line) {
        if (!joined.empty()) joined += "; ";
        joined += *line;
    }
    return joined;
}

}  // namespace ham4q::imaging::decode
