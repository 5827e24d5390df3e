#include "format/ilbm/ilbm_file.h"

namespace ham4q {

bool CloseOutputFile(IlbmFile& file, bool complete) {
    const bool flushed = !complete || _lcommit(file.output.handle) != HFILE_ERROR;
    const bool closed = _lclose(file.output.handle) != HFILE_ERROR;
    file.output.handle = 0;
    bool ok = flushed && closed;
    // Puts the file in place, or removes it when it is not to be kept.
    const bool keep = complete && ok;
    const bool placed = ReplaceWithTempFile(file.tempPath, keep ? file.target : nullptr) != HFILE_ERROR;
    if (keep) ok = placed;
    file.tempPath[0] = '\0';
    file.headerBytes = 0;
    return ok;
}

}  // namespace ham4q
