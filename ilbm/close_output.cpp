#include "ilbm/ilbm_writer.h"

namespace ham4q {

bool CloseOutputFile(OutputFile& file, std::span<char> tempPath, const char* target, bool complete) {
    const bool flushed = !complete || _lcommit(file.handle) != HFILE_ERROR;
    const bool closed = _lclose(file.handle) != HFILE_ERROR;
    file.handle = 0;
    bool ok = flushed && closed;
    // Puts the file in place, or removes it when it is not to be kept.
    const bool keep = complete && ok;
    const bool placed = ReplaceWithTempFile(tempPath.data(), keep ? target : nullptr) != HFILE_ERROR;
    if (keep) ok = placed;
    tempPath[0] = '\0';
    return ok;
}

}  // namespace ham4q
