/*
 * Declares the builders of the module's registration and version data.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "win16/version_block.h"

namespace ham4q::resources {

std::vector<std::uint8_t> ModuleInformationBlock();                                  // PIMI 1
// The command is copied with its NUL to offset 2 of 64 bytes, so it may have at most 61
// characters.
std::vector<std::uint8_t> ExportCommandBlock(const char* command = "Amiga HAM...");  // _4QEM 1
win16::VersionInfo VersionBlock();                                                   // version resource 1

}  // namespace ham4q::resources
