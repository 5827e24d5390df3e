// What a module file presents before it is loaded: its names, its exports
// with their ordinals and its resources.  They travel in one section of the
// shared library, ".w16mod", laid out as below (little-endian):
//
//   "W16M"            magic
//   u16 1             layout version
//   u16 heapSize      the local heap the module asks for
//   pstr name         module name (resident name table)
//   pstr description  module description (non-resident name table)
//   u16 exportCount, then per export: u16 ordinal, u8 kind, pstr name
//   u16 resourceCount, then per resource: id type, id name, u32 size, bytes
//
// pstr: u8 length, then the characters.  id: u8 0 and a u16 number, or
// u8 1 and a pstr name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16 {

// A resource type or name: a number, or a text.
struct WIN16_API ResourceId {
    bool isName = false;
    std::uint16_t number = 0;
    std::string name;

    static ResourceId Number(std::uint16_t n) { return {false, n, {}}; }
    static ResourceId Name(std::string text) { return {true, 0, std::move(text)}; }
    // From the LPCSTR form of the API: MAKEINTRESOURCE, "#123" or a name.
    static ResourceId FromApi(LPCSTR text);
    bool Matches(const ResourceId& other) const;
};

struct ModuleExport {
    enum class Kind : std::uint8_t { Procedure = 0, Data = 1, Entry = 2 };
    std::uint16_t ordinal = 0;  // 0 for data and the entry procedure
    Kind kind = Kind::Procedure;
    std::string name;
};

struct ModuleResource {
    ResourceId type;
    ResourceId name;
    std::vector<std::uint8_t> data;
};

struct WIN16_API ModuleInfo {
    std::uint16_t heapSize = 0;
    std::string name;
    std::string description;
    std::vector<ModuleExport> exports;
    std::vector<ModuleResource> resources;

    const ModuleResource* FindResource(const ResourceId& name, const ResourceId& type) const;
    const ModuleExport* FindExport(std::uint16_t ordinal) const;
};

inline constexpr const char* kModuleInfoSection = ".w16mod";

WIN16_API std::vector<std::uint8_t> SerializeModuleInfo(const ModuleInfo& info);
// Parses the section's bytes; nullopt (and a reason) when they are damaged.
WIN16_API std::optional<ModuleInfo> ParseModuleInfo(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// Reads the section from a module file without loading it.
WIN16_API std::optional<ModuleInfo> ReadModuleInfo(const std::string& path, std::string* error = nullptr);
// Gives module information an instance handle without loading a file:
// for code linked into the caller (tests) that needs its resources.
WIN16_API HINSTANCE RegisterModuleInfo(ModuleInfo info);
// The information of a loaded or registered module; null for an unknown
// instance.
WIN16_API const ModuleInfo* LoadedModuleInfo(HINSTANCE instance);

}  // namespace win16
