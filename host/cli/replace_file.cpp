/*
 * Lets the caller's function fill a temporary file by name, commits the result to the disk and
 * then swaps it in for the target. A failed write or flush discards the temporary file before the
 * target is touched. The reason comes from the writer itself or from the platform's last file
 * error.
 */
#include "host/cli/replace_file.h"

#include <climits>

#include "win16/file_error.h"
#include "win16/windows.h"

namespace ham4q::cli {

namespace {

std::string PlatformReason(const char* fallback) {
    auto failure = win16::TakeLastFileError();
    return failure ? failure->reason : fallback;
}

}  // namespace

bool WriteThroughTemporaryFile(const std::string& target,
                               const std::function<bool(const std::string&, std::string&)>& write, std::string& error) {
    // Drops an error left by an earlier call, so that PlatformReason cannot report it as the cause
    // of a failure here.
    win16::TakeLastFileError();
    char temp[PATH_MAX];
    HFILE file = OpenTempFileBeside(target.c_str(), temp, sizeof temp);
    if (file == HFILE_ERROR) {
        error = PlatformReason("cannot create a temporary file beside it");
        return false;
    }
    // The writer opens the file by its name; the platform keeps it locked.
    _lclose(file);
    if (!write(temp, error)) {
        // A null target discards the temporary file.
        ReplaceWithTempFile(temp, nullptr);
        return false;
    }
    // On the disk before it takes the target's name.
    OFSTRUCT info{};
    // Flushing needs a handle, and the first was closed before the write.
    HFILE written = OpenFile(temp, &info, OF_WRITE);
    const bool flushed = written != HFILE_ERROR && _lcommit(written) != HFILE_ERROR;
    if (written != HFILE_ERROR) _lclose(written);
    if (!flushed) {
        error = PlatformReason("cannot flush the file to the disk");
        ReplaceWithTempFile(temp, nullptr);
        return false;
    }
    if (ReplaceWithTempFile(temp, target.c_str()) == HFILE_ERROR) {
        error = PlatformReason("cannot put the file in place");
        return false;
    }
    return true;
}

}  // namespace ham4q::cli
