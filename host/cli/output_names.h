// The files an export run will write: each input's default name, -o as the
// module reads it, and the checks made before any export starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/hostlib/output_name.h"

namespace ham4q::cli {

// The input's name with its last extension replaced by ".ham", beside it
// ("trip.day1.png" -> "trip.day1.ham", "notes" -> "notes.ham").
std::string DefaultOutputName(const std::string& input);

// -o as the module reads it: a backslash separates directories.
std::string OutputOption(std::string name);

// The file the module writes for a name, by its Save dialog's rule: the
// classic module keeps a name whose extension is .ham in any case and
// gives any other (or none) .HAM in its place ("a.png" -> "a.HAM"); the
// quality module's also keeps .iff and .ilbm.
std::string WrittenName(const std::string& path, const host::SavedNameRule& rule);

// The output of `input` in `directory`: its default name's last part there.
std::string OutputInDirectory(const std::string& directory, const std::string& input);

// An IFF ILBM file (FORM ... ILBM), which export does not take as a picture.
bool IsIlbmFile(const std::string& path);

// The path made absolute without touching the file system's links; null,
// with the reason, when the current directory is gone.
std::optional<std::string> AbsolutePath(const std::string& path, std::string& error);

struct PlannedExport {
    std::string input;
    std::string output;  // absolute
};

// Two inputs that would write one file, as a message, or null.
std::optional<std::string> FindCollision(const std::vector<PlannedExport>& plan);

// An export that would write over one of the inputs (by its name, a
// symbolic link to it or a hard link: one device and inode), as a
// message, or null.  Standard input ("-") is no file.
std::optional<std::string> FindInputAsOutput(const std::vector<PlannedExport>& plan, const host::SavedNameRule& rule);

}  // namespace ham4q::cli
