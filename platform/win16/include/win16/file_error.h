// Why the platform's last failed file call failed, in the system's words:
// what a host shows after the module's own "Disk error" message.
#pragma once

#include <optional>
#include <string>

#include "win16/windows.h"

namespace win16 {

struct FileError {
    std::string path;    // the file the call was about (a temporary file's target)
    std::string reason;  // e.g. "No space left on device"
};

// The last failure since the previous call, and forgets it.
WIN16_API std::optional<FileError> TakeLastFileError();

}  // namespace win16
