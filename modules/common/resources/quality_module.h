// The resources of the quality module, HAMX.4QE: the classic module's kinds
// of resources with values of its own, and a save dialog with its
// controls beside Interlace.
#pragma once

#include "win16/module_file.h"

namespace ham4q::resources {

inline constexpr const char* kQualityModuleName = "HAMX4Q";
inline constexpr const char* kQualityModuleDescription = "Amiga HAM Kelvo quality export plugin";

win16::ModuleInfo QualityModuleResources();

}  // namespace ham4q::resources
