// Files: DOS-style handles over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "kernel_internal.h"

namespace {

std::set<HFILE>& OpenFiles() {
    static std::set<HFILE> files;
    return files;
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

HFILE Track(int fd) {
    if (fd < 0) return HFILE_ERROR;
    if (fd > 0x7FFF) {
        close(fd);
        return HFILE_ERROR;
    }
    OpenFiles().insert(static_cast<HFILE>(fd));
    return static_cast<HFILE>(fd);
}

bool Known(HFILE file) { return OpenFiles().count(file) != 0; }

}  // namespace

extern "C" {

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT mode) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().openFile;
    if (!path || win16::detail::FaultHits(win16::detail::CurrentFaults().failOpenFile)) {
        FillInfo(info, path ? path : "", kAccessDenied);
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
    FillInfo(info, path, fd < 0 ? DosError(errno) : 0);
    return Track(fd);
}

HFILE OpenTempFileBeside(LPCSTR target, LPSTR pathOut, UINT size) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().openFile;
    if (!target || !pathOut ||
        win16::detail::FaultHits(win16::detail::CurrentFaults().failOpenFile))
        return HFILE_ERROR;
    std::string path(target);
    std::size_t slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos && slash == 0) directory = "/";
    if (directory.back() != '/') directory += '/';
    // A hidden name, so the file does not show in a directory listing.
    std::string pattern = directory + "." + name + ".XXXXXX";
    if (pattern.size() + 1 > size) return HFILE_ERROR;
    std::strcpy(pathOut, pattern.c_str());
    int fd = mkostemp(pathOut, O_CLOEXEC);
    if (fd < 0) {
        pathOut[0] = '\0';
        return HFILE_ERROR;
    }
    // mkostemp makes the file private; give it the permissions a file made
    // by OpenFile would have, since it may be renamed into its target.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    HFILE file = Track(fd);
    if (file == HFILE_ERROR) {
        unlink(pathOut);
        pathOut[0] = '\0';
    }
    return file;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lwrite;
    if (!Known(file)) return static_cast<UINT>(HFILE_ERROR);
    auto& faults = win16::detail::CurrentFaults();
    UINT wanted = count;
    if (win16::detail::FaultHits(faults.shortWrite) && faults.shortWriteBytes < count)
        wanted = faults.shortWriteBytes;
    const auto* bytes = static_cast<const std::byte*>(buffer);
    UINT done = 0;
    while (done < wanted) {
        ssize_t n = write(file, bytes + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done == 0 ? static_cast<UINT>(HFILE_ERROR) : done;
        done += static_cast<UINT>(n);
    }
    return done;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    std::lock_guard guard(win16::detail::LayerLock());
    if (!Known(file)) return static_cast<UINT>(HFILE_ERROR);
    ssize_t n;
    do n = read(file, buffer, count);
    while (n < 0 && errno == EINTR);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

HFILE _lcommit(HFILE file) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lcommit;
    if (!Known(file)) return HFILE_ERROR;
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failCommit)) return HFILE_ERROR;
    return fsync(file) == 0 ? 0 : HFILE_ERROR;
}

HFILE _lclose(HFILE file) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().lclose;
    if (!Known(file)) return HFILE_ERROR;
    OpenFiles().erase(file);
    int closed = close(file);
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failClose)) return HFILE_ERROR;
    return closed == 0 ? 0 : HFILE_ERROR;
}

}  // extern "C"

namespace win16::testing {

std::size_t LiveFiles() {
    std::lock_guard guard(detail::LayerLock());
    return OpenFiles().size();
}

}  // namespace win16::testing
