// Temporary files beside a target, and putting one in the target's place.
//
// A writer's temporary file is ".NAME.ham4q-XXXXXX" in the directory of the
// file the target names (symbolic links followed), locked with flock for as
// long as the writer lives.  A writer killed before it finished leaves that
// file unlocked; the next writer for the same target removes it.  The
// marker "ham4q-" keeps other tools' files out of that sweep: editors and
// rsync name their own in-progress and backup files ".NAME.something".
// Creating, locking and the removal of stale files happen under a lock on
// the directory, so no writer ever sees another's new file before it is
// locked; putting a file in place holds the same lock from the check of
// what is at the target to the rename, so of two writers that found the
// same file only the first replaces it.
//
// The file found at the target is held open (O_PATH) until the rename, so
// its inode cannot be freed and handed to a new file meanwhile: a file at
// the target with the same device and inode is the one that was found.
// Its size and times are compared too, so that a file written in place
// meanwhile is not replaced either.  The directory is held open as well:
// the rename and the removal of the temporary file go through it, and a
// directory moved or swapped away from the target's path is noticed.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "file_table.h"
#include "kernel_internal.h"

namespace {

// Between a temporary name's stem and its six random characters.
constexpr const char* kMarker = ".ham4q-";
constexpr std::size_t kRandomChars = 6;

// What OpenTempFileBeside found at the target, for ReplaceWithTempFile.
struct TempRecord {
    std::string target;     // as the caller named it
    std::string directory;  // the path of the directory of the file it names, links followed
    std::string name;       // that file's name in the directory
    std::string tempName;   // the temporary file's name in the directory
    bool existed = false;
    struct stat found {};      // the file at the target when the temporary file was made
    int targetHolder = -1;     // keeps the found file's inode from being reused
    int directoryHolder = -1;  // the directory, wherever it is moved
    int lockHolder = -1;       // keeps the lock after the handle is closed

    void CloseHolders() {
        for (int* fd : {&targetHolder, &directoryHolder, &lockHolder}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }
};

// Found by the caller's path without a copy of it.
using TempFileTable = std::map<std::string, TempRecord, std::less<>>;

TempFileTable& TempFiles() {
    static TempFileTable files;
    return files;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Holds an exclusive lock on a descriptor's file while it lives.
class ExclusiveLock {
  public:
    explicit ExclusiveLock(int fd);
    ~ExclusiveLock() { flock(fd_, LOCK_UN); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  private:
    int fd_;
};

// Waits for an exclusive lock.  The command's signal handlers do not
// restart calls, so a signal ends a wait with EINTR: the wait goes on,
// since what the lock guards must not run unlocked; the signal's flag is
// seen at the export's next step.
void LockExclusively(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

ExclusiveLock::ExclusiveLock(int fd) : fd_(fd) { LockExclusively(fd); }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The same file, neither written nor changed (owner, mode, links) since `a`.
bool Unchanged(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link is followed, whether or
// not that file exists yet.
std::string Resolve(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) return path;
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : DirectoryOf(path) + "/" + link;
    }
    return path;
}

// The part of a name that fits between "." and ".ham4q-XXXXXX" within
// NAME_MAX bytes, cut at a character boundary.
std::string TempStem(const std::string& name) {
    const std::size_t kRoom = NAME_MAX - 1 - std::strlen(kMarker) - kRandomChars;
    if (name.size() <= kRoom) return name;
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// ".NAME.ham4q-" and the six letters or digits CreateTempFile puts there.
bool IsTempName(const char* entry, const std::string& prefix) {
    const std::size_t length = std::strlen(entry);
    if (length != prefix.size() + kRandomChars || std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
    for (const char* c = entry + prefix.size(); *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Removes the temporary files for this name whose writer is gone: those
// whose lock can be taken.
void RemoveStale(int directory, const std::string& prefix) {
    int listing = dup(directory);
    if (listing < 0) return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        if (!IsTempName(entry->d_name, prefix)) continue;
        Descriptor file(openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status;
        if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlinkat(directory, entry->d_name, 0);
    }
    closedir(entries);
}

// The new file gets the replaced file's permission bits and, where the
// system lets this process keep it, its owner and group.  Group bits are
// dropped when the group cannot be kept, so that no other group can read
// the picture.
void TakeOverAttributes(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 0777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode &= ~static_cast<mode_t>(070);
    fchmod(fd, mode);
}

void NewFileAttributes(int fd) {
    // CreateTempFile makes the file private; give it the permissions a file made
    // by OpenFile would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// A new file ".NAME.ham4q-" + six random letters or digits in `directory`,
// made only for this writer (O_EXCL); its descriptor, or -1 with errno.
int CreateTempFile(int directory, const std::string& prefix, std::string& nameOut) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < kRandomChars; ++i) name += kLetters[pick(random)];
        const int fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            nameOut = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

std::function<void()>& PauseBeforeRename() {
    static std::function<void()> pause;
    return pause;
}

// Creates `to` from `from`, both in `directory`, without replacing
// anything there.
bool MoveIntoNewName(int directory, const std::string& from, const std::string& to) {
    if (renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails when the name is taken.
    if (linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return false;
    unlinkat(directory, from.c_str(), 0);
    return true;
}

// Whether the directory's path still leads to the directory held.
bool DirectoryStillThere(const TempRecord& record) {
    struct stat held, now;
    return fstat(record.directoryHolder, &held) == 0 && stat(record.directory.c_str(), &now) == 0 &&
           SameFile(held, now);
}

// Puts the temporary file in place and flushes the directory; errno or
// `reason` tells why not.  The directory stays locked from the look at the
// target to the rename: another writer that found the same file then finds
// this one's instead and refuses.
bool PutInPlace(const TempRecord& record, std::string& reason) {
    const int directory = record.directoryHolder;
    ExclusiveLock lock(directory);
    if (!DirectoryStillThere(record)) {
        reason = "the folder was moved or replaced while the picture was written";
        return false;
    }
    bool placed = false;
    if (!record.existed) {
        if (PauseBeforeRename()) PauseBeforeRename()();
        placed = MoveIntoNewName(directory, record.tempName, record.name);
    } else {
        struct stat now, held;
        if (fstatat(directory, record.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            fstat(record.targetHolder, &held) != 0 || !SameFile(now, held)) {
            reason = "the file was replaced or removed while the picture was written";
            return false;
        }
        if (!Unchanged(record.found, now)) {
            reason = "the file was changed while the picture was written";
            return false;
        }
        if (PauseBeforeRename()) PauseBeforeRename()();
        placed = renameat(directory, record.tempName.c_str(), directory, record.name.c_str()) == 0;
    }
    if (placed) fsync(directory);
    return placed;
}

}  // namespace

extern "C" {

HFILE OpenTempFileBeside(LPCSTR target, LPSTR pathOut, UINT size) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().openFile;
    if (!target || !pathOut) return HFILE_ERROR;
    if (win16::detail::FaultHits(win16::detail::CurrentFaults().failOpenFile)) {
        win16::detail::RecordFileError(target, EIO);
        return HFILE_ERROR;
    }
    TempRecord record;
    record.target = target;
    const std::string resolved = Resolve(target);
    record.directory = DirectoryOf(resolved);
    record.name = NameOf(resolved);
    if (record.name.empty() || record.name == "." || record.name == "..") {
        struct stat named;
        const bool isDirectory = stat(resolved.c_str(), &named) == 0 && S_ISDIR(named.st_mode);
        win16::detail::RecordFileError(target, isDirectory ? std::string("is a directory") : std::strerror(EISDIR));
        return HFILE_ERROR;
    }
    const std::string& directoryPath = record.directory;
    const std::string prefix = "." + TempStem(record.name) + kMarker;
    const std::string pattern = directoryPath + "/" + prefix + std::string(kRandomChars, 'X');

    Descriptor directory(open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        win16::detail::RecordFileError(target, errno);
        return HFILE_ERROR;
    }
    // Held open until the rename: see the top of the file.
    Descriptor found(openat(directory.get(), record.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.get() >= 0) {
        if (fstat(found.get(), &record.found) != 0) {
            win16::detail::RecordFileError(target, errno);
            return HFILE_ERROR;
        }
        if (!S_ISREG(record.found.st_mode)) {
            win16::detail::RecordFileError(
                target, S_ISDIR(record.found.st_mode) ? std::string("is a directory") : "not a regular file");
            return HFILE_ERROR;
        }
        record.existed = true;
    }
    if (pattern.size() + 1 > size) {
        win16::detail::RecordFileError(target, ENAMETOOLONG);
        return HFILE_ERROR;
    }

    int fd = -1;
    {
        ExclusiveLock lock(directory.get());
        RemoveStale(directory.get(), prefix);
        fd = CreateTempFile(directory.get(), prefix, record.tempName);
    }
    if (fd < 0) {
        // A file that could be written in place but not replaced whole.
        if (record.existed && (errno == EACCES || errno == EPERM))
            win16::detail::RecordFileError(target, "cannot replace safely: the directory is not writable");
        else
            win16::detail::RecordFileError(target, errno);
        pathOut[0] = '\0';
        return HFILE_ERROR;
    }
    LockExclusively(fd);
    record.lockHolder = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    record.directoryHolder = directory.release();
    record.targetHolder = found.release();
    if (record.existed)
        TakeOverAttributes(fd, record.found);
    else
        NewFileAttributes(fd);
    HFILE file = HFILE_ERROR;
    // Whatever fails from here on (memory included), the new file goes.
    auto discard = [&] {
        if (file != HFILE_ERROR) _lclose(file);
        unlinkat(record.directoryHolder, record.tempName.c_str(), 0);
        record.CloseHolders();
        pathOut[0] = '\0';
    };
    try {
        std::strcpy(pathOut, (directoryPath + "/" + record.tempName).c_str());
        file = win16::detail::TrackFile(fd, target, true);
        if (file == HFILE_ERROR || record.lockHolder < 0) {
            const int error = errno;
            if (file == HFILE_ERROR) close(fd);
            discard();
            win16::detail::RecordFileError(target, error);
            return HFILE_ERROR;
        }
        TempFiles()[pathOut] = std::move(record);
    } catch (...) {
        if (file == HFILE_ERROR) close(fd);  // not tracked yet
        discard();
        throw;
    }
    return file;
}

HFILE ReplaceWithTempFile(LPCSTR tempPath, LPCSTR target) {
    std::lock_guard guard(win16::detail::LayerLock());
    ++win16::detail::CurrentCounters().replace;
    if (!tempPath) return HFILE_ERROR;
    auto it = TempFiles().find(std::string_view(tempPath));
    if (it == TempFiles().end()) {
        win16::detail::RecordFileError(target ? target : tempPath, "no temporary file of this export");
        return HFILE_ERROR;
    }
    // Taken out without a copy: the temporary file is removed or in place
    // at the end, also when recording a failure runs out of memory.
    auto node = TempFiles().extract(it);
    TempRecord& record = node.mapped();
    bool placed = false;
    // Removed through the directory held, wherever that directory is now;
    // the lock goes after the rename: the file is never stale while named so.
    auto release = [&] {
        if (!placed) unlinkat(record.directoryHolder, record.tempName.c_str(), 0);
        record.CloseHolders();
    };
    try {
        if (target && record.target != target) {
            win16::detail::RecordFileError(target, "the temporary file was made for another file");
        } else if (target && win16::detail::FaultHits(win16::detail::CurrentFaults().failReplace)) {
            win16::detail::RecordFileError(target, EIO);
        } else if (target) {
            std::string reason;
            placed = PutInPlace(record, reason);
            if (!placed && reason.empty() && errno == EEXIST && !record.existed)
                reason = "another file took the name while the picture was written";
            if (!placed) win16::detail::RecordFileError(target, reason.empty() ? std::strerror(errno) : reason);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return placed || !target ? 0 : HFILE_ERROR;
}

}  // extern "C"

namespace win16::testing {

std::size_t LiveTempFiles() {
    std::lock_guard guard(detail::LayerLock());
    return TempFiles().size();
}

void SetPauseBeforeRename(std::function<void()> pause) {
    std::lock_guard guard(detail::LayerLock());
    PauseBeforeRename() = std::move(pause);
}

}  // namespace win16::testing
