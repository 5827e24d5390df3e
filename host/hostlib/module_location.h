// Where a host finds a module file: beside the program in the build tree
// (and in a folder that holds a host with its modules, as a GIMP plug-in's
// does), else in the installed layout at a place relative to the program.
#pragma once

#include <string>

namespace ham4q::host {

// `file` beside the running program, when it is there; otherwise `file`
// in `installedDirectory`, a directory relative to the program's own.
std::string ModuleBesideProgram(const std::string& file, const std::string& installedDirectory);

}  // namespace ham4q::host
