// A copy of an engine's candidate table and held colour, for tests that
// compare two ways of taking the census.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q_test {

struct Table {
    std::uint32_t total;
    std::vector<std::uint8_t> red, green, blue;
    std::vector<std::uint16_t> counts;
    std::uint32_t heldRed, heldGreen, heldBlue;
    bool operator==(const Table&) const = default;
};

inline Table TableOf(const ham4q::ColourEngine& engine) {
    const auto n = engine.candTotal;
    return {n,
            {engine.candRed, engine.candRed + n},
            {engine.candGreen, engine.candGreen + n},
            {engine.candBlue, engine.candBlue + n},
            {engine.candCount, engine.candCount + n},
            engine.heldRed,
            engine.heldGreen,
            engine.heldBlue};
}

}  // namespace ham4q_test
