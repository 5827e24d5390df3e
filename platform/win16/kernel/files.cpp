// Files: DOS-style handles over POSIX descriptors.  What is written to a
// file opened for writing is gathered into large pieces and given to the
// system when a piece is full, before the file is read, flushed or closed.
// A failed system write is reported by the first call that makes or meets
// it (a later _lwrite, _lread, _lcommit or _lclose); after that every
// _lwrite and _lcommit of the file fails, as the file lacks bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "file_table.h"
#include "gathered_writes.h"
#include "kernel_internal.h"
#include "win16/file_error.h"

namespace {

struct OpenFileRecord {
    std::string about;  // the file failures are reported for
    bool writable = false;
    win16::detail::GatheredWrites pending;
    bool failureReported = false;  // a call has returned the pending writes' failure
};

std::map<HFILE, OpenFileRecord>& OpenFiles() {
    static std::map<HFILE, OpenFileRecord> files;
    return files;
}

OpenFileRecord* Find(HFILE file) {
    auto it = OpenFiles().find(file);
    return it == OpenFiles().end() ? nullptr : &it->second;
}

std::optional<win16::FileError>& LastError() {
    static std::optional<win16::FileError> error;
    return error;
}

void RecordFor(HFILE file, int error) {
    const OpenFileRecord* record = Find(file);
    win16::detail::RecordFileError(record ? record->about : std::string(), error);
}

// Gives the system what is held for the file.  False when a write has
// failed, now or before; the failure is recorded for the host again.
bool FlushPending(HFILE file, OpenFileRecord& record) {
    const int error = record.pending.Flush(file);
    if (error == 0) return true;
    RecordFor(file, error);
    record.failureReported = true;
    return false;
}

// DOS error codes in OFSTRUCT.nErrCode.
constexpr UINT kFileNotFound = 2;
constexpr UINT kPathNotFound = 3;
constexpr UINT kAccessDenied = 5;

UINT DosError(int error) {
    switch (error) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR: return kPathNotFound;
        default: return kAccessDenied;
    }
}

void FillInfo(OFSTRUCT* info, LPCSTR path, UINT error) {
    if (!info) return;
    info->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT) > 255 ? 255 : sizeof(OFSTRUCT));
    info->fFixedDisk = 1;
    info->nErrCode = error;
    char full[PATH_MAX];
    const char* name = realpath(path, full) ? full : path;
    std::strncpy(info->szPathName, name, sizeof info->szPathName - 1);
    info->szPathName[sizeof info->szPathName - 1] = '\0';
}

}  // namespace

namespace win16::detail {

HFILE TrackFile(int fd, std::string about, bool writable) {
    if (fd < 0) return HFILE_ERROR;
    // Descriptor 0 (standard input closed) would read as "no file open".
    if (fd == 0) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        close(fd);
        if (moved < 0) return HFILE_ERROR;
        fd = moved;
    }
    if (fd > 0x7FFF) {
        close(fd);
        errno = EMFILE;
        return HFILE_ERROR;
    }
    OpenFileRecord& record = OpenFiles()[static_cast<HFILE>(fd)];
    record.about = std::move(about);
    record.writable = writable;
    return static_cast<HFILE>(fd);
}

void RecordFileError(const std::string& path, int error) { RecordFileError(path, std::string(std::strerror(error))); }

void RecordFileError(const std::string& path, std::string reason) { LastError() = FileError{path, std::move(reason)}; }

}  // namespace win16::detail

extern "C" {

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT mode) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().openFile;
    if (!path || win16::detail::FaultHits(win16::detail::CurrentFaults().failOpenFile)) {
        FillInfo(info, path ? path : "", kAccessDenied);
        win16::detail::RecordFileError(path ? path : "", EIO);
        return HFILE_ERROR;
    }
    if (mode & OF_EXIST) {
        struct stat status;
        if (stat(path, &status) != 0 || S_ISDIR(status.st_mode)) {
            FillInfo(info, path, kFileNotFound);
            return HFILE_ERROR;
        }
        FillInfo(info, path, 0);
        return 1;  // the file was opened and closed again
    }
    int flags = O_CLOEXEC;
    if (mode & OF_CREATE) flags |= O_CREAT | O_TRUNC;
    switch (mode & 3) {
        case OF_WRITE: flags |= O_WRONLY; break;
        case OF_READWRITE: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    int fd = open(path, flags, 0666);
    const int error = errno;
    FillInfo(info, path, fd < 0 ? DosError(error) : 0);
    HFILE file = win16::detail::TrackFile(fd, path, (mode & 3) != OF_READ);
    if (file == HFILE_ERROR) win16::detail::RecordFileError(path, fd < 0 ? error : errno);
    return file;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lwrite;
    OpenFileRecord* record = Find(file);
    if (!record) return static_cast<UINT>(HFILE_ERROR);
    if (!record->writable) {
        RecordFor(file, EBADF);
        return static_cast<UINT>(HFILE_ERROR);
    }
    auto& faults = win16::detail::CurrentFaults();
    UINT wanted = count;
    if (win16::detail::FaultHits(faults.shortWrite) && faults.shortWriteBytes < count) {
        wanted = faults.shortWriteBytes;
        RecordFor(file, ENOSPC);
    }
    const auto* bytes = static_cast<const std::byte*>(buffer);
    if (int error = record->pending.Add(file, {bytes, wanted})) {
        RecordFor(file, error);
        record->failureReported = true;
        return static_cast<UINT>(HFILE_ERROR);
    }
    return wanted;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    std::lock_guard guard(win16::detail::LayerLock());
    OpenFileRecord* record = Find(file);
    if (!record || !FlushPending(file, *record)) return static_cast<UINT>(HFILE_ERROR);
    ssize_t n;
    do n = read(file, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    std::lock_guard guard(win16::detail::LayerLock());
    OpenFileRecord* record = Find(file);
    if (!record || origin < 0 || origin > 2 || !FlushPending(file, *record)) return HFILE_ERROR;
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = lseek(file, offset, kWhence[origin]);
    if (at < 0 || at > 0x7FFFFFFF) {
        RecordFor(file, at < 0 ? errno : EOVERFLOW);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(at);
}

HFILE _lcommit(HFILE file) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lcommit;
    OpenFileRecord* record = Find(file);
    if (!record) return HFILE_ERROR;
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failCommit)) {
        RecordFor(file, EIO);
        return HFILE_ERROR;
    }
    if (!FlushPending(file, *record)) return HFILE_ERROR;
    if (fsync(file) == 0) return 0;
    RecordFor(file, errno);
    return HFILE_ERROR;
}

HFILE _lclose(HFILE file) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lclose;
    OpenFileRecord* record = Find(file);
    if (!record) return HFILE_ERROR;
    // A failure already returned by another call is not reported twice.
    const bool reportedBefore = record->failureReported;
    const bool flushed = FlushPending(file, *record) || reportedBefore;
    int closed = close(file);
    const int error = errno;
    if (!flushed) {
        OpenFiles().erase(file);
        return HFILE_ERROR;
    }
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failClose)) {
        RecordFor(file, EIO);
        OpenFiles().erase(file);
        return HFILE_ERROR;
    }
    if (closed != 0) RecordFor(file, error);
    OpenFiles().erase(file);
    return closed == 0 ? 0 : HFILE_ERROR;
}

}  // extern "C"

namespace win16::testing {

std::size_t LiveFiles() {
    std::lock_guard guard(detail::LayerLock());
    return OpenFiles().size();
}

}  // namespace win16::testing

namespace win16 {

std::optional<FileError> TakeLastFileError() {
    std::lock_guard guard(detail::LayerLock());
    std::optional<FileError> error;
    error.swap(LastError());
    return error;
}

}  // namespace win16
