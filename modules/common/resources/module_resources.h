// The module's names and resources, in one place: the resource compiler
// turns them into the module file's resource section.
#pragma once

#include <vector>

#include "modules/common/resources/string_table.h"
#include "win16/dialog_template.h"
#include "win16/module_file.h"
#include "win16/version_block.h"

namespace ham4q::resources {

inline constexpr const char* kModuleName = "HAM4Q";
inline constexpr const char* kModuleDescription = "Amiga HAM Kelvo export plugin";
inline constexpr std::uint16_t kLocalHeapSize = 4096;

// Names, heap size and resources; the exports come from exports.list.
win16::ModuleInfo ModuleResources();

// A module's names and resources, put together as the resource section
// holds them (the string table in bundles).
struct ModuleDefinition {
    const char* name;
    const char* description;
    std::vector<std::uint8_t> information, exportCommand;  // PIMI 1, _4QEM 1
    win16::VersionInfo version;
    win16::DialogTemplate about, save;
    std::vector<StringEntry> strings;
};
win16::ModuleInfo AssembleModule(const ModuleDefinition& definition);

}  // namespace ham4q::resources
