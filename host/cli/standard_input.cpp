#include "host/cli/standard_input.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/cli/interrupt.h"

namespace ham4q::cli {

namespace {
constexpr std::size_t kLargestInput = std::size_t{1} << 30;
}

std::optional<std::string> StandardInputAsFile(std::string& error) {
    // Kept open until the process ends: the name refers to it.
    int fd = memfd_create("standard-input", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<char> chunk(1 << 16);
    std::size_t total = 0;
    // The signals come only while waiting for input, so that one that
    // came is always seen before the next read could block.
    SignalsHeld held;
    while (true) {
        if (Interrupted()) {
            error = "interrupted; nothing was exported";
            close(fd);
            return std::nullopt;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&input, 1, nullptr, &held.previous()) < 0 && errno == EINTR) continue;
        ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        if (total > kLargestInput) {
            error = "more than 1 GiB on standard input; a larger picture can be named as a file";
            close(fd);
            return std::nullopt;
        }
        if (write(fd, chunk.data(), static_cast<std::size_t>(n)) != n) {
            error = std::strerror(errno);
            close(fd);
            return std::nullopt;
        }
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

std::optional<std::string> ReadAnswerLine() {
    // As above: a signal that comes before the wait ends it, never a read
    // that would block after it.
    SignalsHeld held;
    std::string line;
    while (true) {
        if (Interrupted()) return std::nullopt;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&input, 1, nullptr, &held.previous()) < 0 && errno == EINTR) continue;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace ham4q::cli
