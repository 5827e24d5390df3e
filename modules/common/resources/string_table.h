/*
 * Pairs each text with its id in one table shared by all callers.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ham4q::resources {

struct StringEntry {
    std::uint16_t id;
    std::string text;
};

const std::vector<StringEntry>& StringTable();

}  // namespace ham4q::resources
