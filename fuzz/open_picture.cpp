/*
 * Keeps the fuzz input in one anonymous in-memory file and passes on its /proc/self/fd path, so
 * readers that open a picture by name need no file on disk.
 */
#include "fuzz/open_picture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "host/imaging/image_reader.h"

namespace ham4q::fuzz {
namespace {

// One in-memory file for the whole run, rewritten for every input.
int MemoryFile() {
    static const int fd = [] {
        int made = memfd_create("picture", 0);
        if (made < 0) std::abort();
        return made;
    }();
    return fd;
}

}  // namespace

std::string PictureFile(std::span<const std::uint8_t> bytes) {
    const int fd = MemoryFile();
    // Emptying comes first, or a 40-byte input after a 100-byte one would keep 60 stale bytes at
    // its end.
    if (ftruncate(fd, 0) != 0) std::abort();
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A short write is resumed at `written`; pwrite's explicit offset leaves the shared
        // descriptor's position alone.
        ssize_t n = pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
        if (n <= 0) std::abort();
        written += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

std::unique_ptr<imaging::ImageSource> OpenPicture(std::span<const std::uint8_t> bytes, std::string& error) {
    return imaging::OpenImage(PictureFile(bytes), error);
}

}  // namespace ham4q::fuzz
