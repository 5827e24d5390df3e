#include "gathered_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kernel_internal.h"

namespace win16::detail {

int GatheredWrites::Add(int fd, std::span<const std::byte> bytes) {
    if (failure_ != 0) return failure_;
    while (!bytes.empty()) {
        // A whole piece or more with nothing held goes out as it is.
        if (held_.empty() && bytes.size() >= kPiece) return WriteToSystem(fd, bytes);
        if (held_.capacity() < kPiece) held_.reserve(kPiece);
        const std::size_t take = std::min(kPiece - held_.size(), bytes.size());
        held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (held_.size() == kPiece) {
            if (int error = Flush(fd)) return error;
        }
    }
    return 0;
}

int GatheredWrites::Flush(int fd) {
    if (failure_ != 0) return failure_;
    if (held_.empty()) return 0;
    const int error = WriteToSystem(fd, held_);
    held_.clear();
    return error;
}

int GatheredWrites::WriteToSystem(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        ++CurrentCounters().systemWrites;
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? errno : ENOSPC;
            return failure_;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        unstarted_ += static_cast<std::size_t>(n);
    }
    // The disk starts on what has been written while the rest is made, so
    // that the flush that ends the file waits for less.  Only a hint: a
    // file that cannot take it (a pipe) is written all the same.
    if (unstarted_ >= kStartWriteBack) {
        (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        unstarted_ = 0;
    }
    return 0;
}

}  // namespace win16::detail
