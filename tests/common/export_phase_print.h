// An export's phase by name in a failed expectation.
#pragma once

#include <cstddef>
#include <iterator>
#include <ostream>

#include "modules/common/core/module_state.h"

namespace ham4q {

inline void PrintTo(ExportPhase phase, std::ostream* out) {
    constexpr const char* kNames[] = {"Idle", "FirstPass", "SecondPass", "Written"};
    const auto index = static_cast<std::size_t>(phase);
    *out << (index < std::size(kNames) ? kNames[index] : "?");
}

}  // namespace ham4q
