// Shared by the file calls: the open handles with the file each is about,
// and the record of the last failure.
#pragma once

#include <string>

#include "win16/windows.h"

namespace win16::detail {

// A handle for an open descriptor (never 0, the "no file" value); the
// descriptor is closed and HFILE_ERROR returned when none can be given.
// `about` is the file failures are reported for; the writes to a writable
// file are gathered into large pieces.
HFILE TrackFile(int fd, std::string about, bool writable);

void RecordFileError(const std::string& path, int error);
void RecordFileError(const std::string& path, std::string reason);

}  // namespace win16::detail
