// Fault injection, call counters and leak reports for tests.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "win16/windows.h"

namespace win16::testing {

// Which call should fail.  A count of n makes the n-th such call from now
// fail (1 = the next one); 0 leaves the call alone.
struct Faults {
    int failGlobalAlloc = 0;
    int failGlobalLock = 0;
    int failOpenFile = 0;  // OpenFile and OpenTempFileBeside
    int shortWrite = 0;    // that _lwrite writes shortWriteBytes bytes
    UINT shortWriteBytes = 0;
    int failCommit = 0;
    int failClose = 0;    // the file is closed, but HFILE_ERROR is returned
    int failReplace = 0;  // ReplaceWithTempFile putting a file in place
};

struct Counters {
    int globalAlloc = 0;
    int globalLock = 0;
    int globalFree = 0;
    int openFile = 0;
    int lwrite = 0;
    int systemWrites = 0;  // write calls to the system for _lwrite's bytes
    int lcommit = 0;
    int lclose = 0;
    int replace = 0;
    int unlockSegment = 0;
};

WIN16_API void SetFaults(const Faults& faults);
WIN16_API void ClearFaults();
WIN16_API Counters GetCounters();
WIN16_API void ResetCounters();

// Handles and instances still held: what a finished export must not leave.
WIN16_API std::vector<HGLOBAL> LiveGlobalHandles();
WIN16_API std::size_t LiveProcInstances();
WIN16_API std::size_t LiveFiles();
// Temporary files made by OpenTempFileBeside and not yet put in place or
// discarded by ReplaceWithTempFile.
WIN16_API std::size_t LiveTempFiles();
// Called by ReplaceWithTempFile after it has looked at the target and
// before it renames, with the directory locked: a place for a test to let
// another writer try the same target.  Empty: none.
WIN16_API void SetPauseBeforeRename(std::function<void()> pause);

// USER: the screen's size in pixels (640 x 480 until set), and the windows
// that exist, the desktop not counted.
WIN16_API void SetScreenSize(int width, int height);
WIN16_API std::size_t LiveWindows();

}  // namespace win16::testing
