// Engine row steps that record instead of computing, so the row driver and
// Finish can be watched pixel by pixel: what the driver hands over and
// which code it gets back are the test's.  The encoding row plays the
// per-pixel encoder over the row's error entries: each pixel gets the
// error the row above left (16 times it, floored and clamped), and leaves
// none of its own.  DriverTest puts them into the export state in place of
// the colour engine's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modules/classic/driver/engine_steps.h"

namespace ham4q::testing {

struct PixelSeen {
    std::int16_t column, red, green, blue;
    std::uint32_t heldRed;
    std::uint8_t prevCode;
};

struct EngineRecord {
    std::vector<PixelSeen> census, encoded;
    int palettes = 0, nearestTables = 0, candidateReleases = 0;
    // The code for each encoded pixel, from its column; 0 when unset.
    std::function<std::uint8_t(std::int16_t column)> codeFor;
    // Called after each encoded pixel, to play the encoder's part.
    std::function<void(std::int16_t column, EncodingRow& row)> afterEncode;
};
EngineRecord& Engine();

// The recording steps.
extern const EngineSteps kRecordingSteps;

}  // namespace ham4q::testing
