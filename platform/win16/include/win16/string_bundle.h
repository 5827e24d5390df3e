// String tables in the 16-bit resource layout: string id n lives in the
// RT_STRING resource numbered n / 16 + 1, as entry n % 16 of sixteen
// counted strings (u8 length, then the characters; 0 for a missing one).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win16/windows.h"

namespace win16 {

inline std::uint16_t StringBundleNumber(std::uint16_t id) { return static_cast<std::uint16_t>(id / 16 + 1); }

// Bundles by resource number; texts longer than 255 characters are refused.
WIN16_API std::map<std::uint16_t, std::vector<std::uint8_t>> BuildStringBundles(
    const std::map<std::uint16_t, std::string>& strings);
// The text of entry `index` (0 to 15), inside the bundle; nullopt for a
// damaged bundle.
WIN16_API std::optional<std::string_view> StringFromBundle(std::span<const std::uint8_t> bundle, unsigned index);

}  // namespace win16
