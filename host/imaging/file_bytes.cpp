#include "host/imaging/file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ham4q::imaging {
namespace {

class FileDescriptor {
  public:
    FileDescriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FileDescriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        owned_ = false;
        return fd_;
    }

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

std::string CannotRead() { return std::string("cannot read: ") + std::strerror(errno); }

std::atomic<bool (*)()> readStop{nullptr};

bool Stopped() {
    const auto stop = readStop.load(std::memory_order_relaxed);
    return stop && stop();
}

// Waits until `fd` has bytes (or its end, or an error for the read to
// tell). With a stop set it looks at the stop between waits of a tenth of
// a second, so that a signal that comes just before a wait, or to another
// thread, is seen.
bool WaitForBytes(int fd, std::string& error) {
    const bool stoppable = readStop.load(std::memory_order_relaxed) != nullptr;
    while (true) {
        if (Stopped()) {
            error = "interrupted";
            return false;
        }
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, stoppable ? 100 : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    }
}

// Reads to the end in pieces rather than trusting a size: pipes and
// special files report 0, and a file may change while it is read.
// `positioned` reads with pread from the start, else from where the
// descriptor stands. At most `stopAt` bytes are read in all (the rest is
// left for a later call).
bool ReadToEnd(int fd, bool positioned, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& error,
               std::size_t stopAt = SIZE_MAX) {
    std::vector<std::uint8_t> piece(65536);
    while (bytes.size() < stopAt) {
        if (!positioned && !WaitForBytes(fd, error)) return false;
        const std::size_t wanted = std::min(piece.size(), stopAt - bytes.size());
        const ssize_t got = positioned ? ::pread(fd, piece.data(), wanted, static_cast<off_t>(bytes.size()))
                                       : ::read(fd, piece.data(), wanted);
        if (got < 0) {
            // A FIFO is read without blocking (see OpenInput): no bytes yet.
            if (errno == EINTR || (!positioned && errno == EAGAIN)) continue;
            error = CannotRead();
            return false;
        }
        if (got == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            error = TooLarge(limit);
            return false;
        }
        bytes.insert(bytes.end(), piece.data(), piece.data() + got);
    }
    return true;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A regular file, kept open and read with pread where the reader asks.
// Every read also looks at the file's size and modification time, so a
// file cut or rewritten between two passes over it, or during one, is
// noticed at the next block read.
class FileInput final : public InputBytes {
  public:
    FileInput(int fd, const struct stat& opened, std::size_t limit)
        : file_(fd, true), size_(static_cast<std::uint64_t>(opened.st_size)), modified_(opened.st_mtim), limit_(limit) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    std::uint64_t Size() const override { return size_; }

    ReadOutcome ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got =
                ::pread(file_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                error = CannotRead();
                return ReadOutcome::Failed;
            }
            if (got == 0) return ReadOutcome::Short;
            done += static_cast<std::size_t>(got);
        }
        return AsOpened(error);
    }

    // Only a file read whole is held to the limit: one read in place
    // costs a block whatever its size.
    std::optional<std::vector<std::uint8_t>> TakeAll(std::string& error) override {
        if (size_ > limit_) {
            error = TooLarge(limit_);
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(size_));
        if (!ReadToEnd(file_.get(), true, limit_, bytes, error)) return std::nullopt;
        if (bytes.empty()) {
            error = "empty file";
            return std::nullopt;
        }
        return bytes;
    }

  private:
    ReadOutcome AsOpened(std::string& error) const {
        struct stat now {};
        if (::fstat(file_.get(), &now) != 0) {
            error = CannotRead();
            return ReadOutcome::Failed;
        }
        if (static_cast<std::uint64_t>(now.st_size) < size_) return ReadOutcome::Short;
        if (!SameTime(now.st_mtim, modified_)) {
            error = "file changed while it was read";
            return ReadOutcome::Changed;
        }
        return ReadOutcome::Ok;
    }

    FileDescriptor file_;
    std::uint64_t size_;
    timespec modified_;
    std::size_t limit_;
};

}  // namespace

void SetReadStop(bool (*stop)()) { readStop.store(stop); }

ReadOutcome MemoryInput::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string&) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return ReadOutcome::Short;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return ReadOutcome::Ok;
}

std::optional<std::vector<std::uint8_t>> MemoryInput::TakeAll(std::string&) { return std::move(bytes_); }

std::unique_ptr<InputBytes> OpenInput(const std::string& path, std::string& error, std::size_t limit,
                                      const HeadCheck& head) {
    const bool standardInput = path == "-";
    // Opened without waiting for a FIFO's writer: the wait is the poll
    // before each read, which a stop ends, and which reports the FIFO's end
    // only once a writer has come and gone.
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    // Standard input stays open; any other descriptor is closed here
    // unless a FileInput takes it over (and its own closes it).
    FileDescriptor file(fd, !standardInput);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "is a directory";
        return nullptr;
    }
    // Anything but a FIFO is read as it would be opened plainly.
    if (!standardInput && !S_ISFIFO(info.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = std::string("cannot open: ") + std::strerror(errno);
            return nullptr;
        }
    }
    // A regular file of size 0 may still have bytes (/proc, /sys): it is
    // read as a stream, and called empty only when none come.
    if (S_ISREG(info.st_mode) && !standardInput && info.st_size > 0) {
        auto input = std::make_unique<FileInput>(fd, info, limit);
        file.release();
        if (head.accepts) {
            std::vector<std::uint8_t> first(
                static_cast<std::size_t>(std::min<std::uint64_t>(input->Size(), head.bytes)));
            switch (input->ReadAt(0, first, error)) {
                case ReadOutcome::Ok: break;
                case ReadOutcome::Short: error = "empty file"; return nullptr;
                case ReadOutcome::Changed:
                case ReadOutcome::Failed: return nullptr;
            }
            if (!head.accepts(first, error)) return nullptr;
        }
        return input;
    }
    std::vector<std::uint8_t> bytes;
    if (head.accepts && !ReadToEnd(fd, false, limit, bytes, error, head.bytes)) return nullptr;
    if (head.accepts && !bytes.empty() && !head.accepts(bytes, error)) return nullptr;
    if (!ReadToEnd(fd, false, limit, bytes, error)) return nullptr;
    if (bytes.empty()) {
        error = "empty file";
        return nullptr;
    }
    return std::make_unique<MemoryInput>(std::move(bytes));
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string& error, std::size_t limit) {
    auto input = OpenInput(path, error, limit);
    if (!input) return std::nullopt;
    return input->TakeAll(error);
}

}  // namespace ham4q::imaging
