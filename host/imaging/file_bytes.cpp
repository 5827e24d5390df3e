/*
 * Loads a whole input into memory under a size limit and reports failures as text. ReadFileBytes
 * opens the path or borrows standard input, rejects directories and regular files already too big,
 * then reads blocks until the end, holding the limit again on what really arrives. FileDescriptor
 * closes what was opened on every return path.
 */
#include "host/imaging/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ham4q::host {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FileDescriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
    // Standard input is passed with owned false, so it stays open for the rest of the process.
    bool owned_;
};

std::string TooLarge(std::size_t limit) {
    // Picks the largest unit that divides the limit evenly: 1 << 30 reads 1 GiB, 3 << 29 reads
    // 1536 MiB, 1000 reads 1000 bytes.
    if (limit >= (std::size_t{1} << 30) && limit % (std::size_t{1} << 30) == 0)
        return "input is larger than " + std::to_string(limit >> 30) + " GiB";
    if (limit >= (std::size_t{1} << 20) && limit % (std::size_t{1} << 20) == 0)
        return "input is larger than " + std::to_string(limit >> 20) + " MiB";
    return "input is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error, std::size_t limit) {
    const bool standardInput = path == "-";
    FileDescriptor file(standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC), !standardInput);
    if (file.get() < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "is a directory";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > limit) {
            error = TooLarge(limit);
            return std::nullopt;
        }
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    // Read in pieces rather than trusting st_size: pipes and special files
    // report 0, and a file may change while it is read.
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal broke into the read before data came; nothing is lost, so try again.
            if (errno == EINTR) continue;
            error = std::string("cannot read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        // Tested before the insert, so bytes never grows past limit; exactly limit bytes are
        // accepted.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            error = TooLarge(limit);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (bytes.empty()) {
        error = "empty file";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace ham4q::host
