// The 16-bit version resource: a tree of blocks, each laid out as
//
//   u16 length (of the block with its children), u16 valueLength,
//   key (NUL-terminated), padding to 4 bytes, value, padding to 4 bytes,
//   children
//
// The root "VS_VERSION_INFO" holds the 52-byte fixed part; its children are
// "StringFileInfo" (string tables by language and code page, each holding
// NUL-terminated texts) and "VarFileInfo" ("Translation": pairs of u16).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16 {

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VOS_DOS_WINDOWS16 = 0x00010001;
inline constexpr DWORD VFT_DLL = 0x00000002;

struct FixedFileInfo {
    DWORD signature = VS_FFI_SIGNATURE;
    DWORD strucVersion = VS_FFI_STRUCVERSION;
    DWORD fileVersionMS = 0, fileVersionLS = 0;
    DWORD productVersionMS = 0, productVersionLS = 0;
    DWORD fileFlagsMask = 0, fileFlags = 0;
    DWORD fileOS = 0, fileType = 0, fileSubtype = 0;
    DWORD fileDateMS = 0, fileDateLS = 0;
};

struct VersionString {
    std::string key;
    std::string value;
};

struct VersionInfo {
    FixedFileInfo fixed;
    std::string stringTableKey;  // language and code page, e.g. "040904E4"
    std::vector<VersionString> strings;
    std::vector<std::uint16_t> translation;  // language, code page, ...
};

WIN16_API std::vector<std::uint8_t> SerializeVersionInfo(const VersionInfo& info);
WIN16_API std::optional<VersionInfo> ParseVersionInfo(std::span<const std::uint8_t> bytes);

}  // namespace win16
