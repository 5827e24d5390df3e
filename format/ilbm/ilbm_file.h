// The ILBM file of one export: the open file with its short-write latch,
// the temporary name it is written under, the target it replaces, and
// what the header writer learned about the header's layout, so that the
// lengths can be put in after the last row without the header again.
#pragma once

#include <climits>
#include <cstdint>

#include "format/ilbm/output_file.h"

namespace ham4q {

struct IlbmFile {
    OutputFile output;
    // The file's name while it is written, beside target; empty when none.
    char tempPath[PATH_MAX] = {};
    // The file the picture is for: the save dialog's own buffer, which the
    // module owns; null before a name was chosen.
    const char* target = nullptr;
    // Set by WriteIlbmHeader: the bytes before the first row, the last
    // field of which is the BODY length.
    std::uint32_t headerBytes = 0;

    std::uint32_t BodyLengthAt() const { return headerBytes - 4; }
    // The FORM length for bodyBytes of rows: everything after the FORM
    // length field, with the pad byte of an odd BODY.
    std::uint32_t FormLength(std::uint32_t bodyBytes) const { return headerBytes - 8 + bodyBytes + (bodyBytes & 1); }
};

// Closes the file WriteIlbmHeader made.  A complete file is flushed and put
// in the target's place; any other is removed, so the target is either
// untouched or the whole new picture.  True when that worked (a partial
// file removed counts as done); the handle, the temporary name and the
// header's size are cleared.
bool CloseOutputFile(IlbmFile& file, bool complete);

}  // namespace ham4q
