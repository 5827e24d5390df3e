// The module's names and resources, in one place: the resource compiler
// turns them into the module file's resource section.
#pragma once

#include "win16/module_file.h"

namespace ham4q::resources {

inline constexpr const char* kModuleName = "HAM4Q";
inline constexpr const char* kModuleDescription = "Amiga HAM Kelvo export plugin";
inline constexpr std::uint16_t kLocalHeapSize = 4096;

// Names, heap size and resources; the exports come from exports.list.
win16::ModuleInfo ModuleResources();

}  // namespace ham4q::resources
