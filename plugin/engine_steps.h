// The colour engine's steps as the row driver, Start and Finish reach
// them: one table, so that a test can watch the driver with steps of its
// own while the module uses the engine's.
#pragma once

#include <cstdint>

#include "ham/colour_engine.h"

namespace ham4q {

struct EngineSteps {
    bool (*allocCandidateTable)(ColourEngine&);
    void (*releaseCandidateTable)(ColourEngine&);
    void (*censusPixel)(ColourEngine&, Pixel, std::int16_t column);
    void (*buildBasePalette)(ColourEngine&);
    void (*buildNearestTable)(ColourEngine&);
    void (*startEncodingRow)(ColourEngine&);
    std::uint8_t (*encodePixel)(ColourEngine&, Pixel, std::int16_t column);
};

inline constexpr EngineSteps kColourEngineSteps = {
    AllocCandidateTable, ReleaseCandidateTable, CensusPixel,   BuildBasePalette,
    BuildNearestTable,   StartEncodingRow,      EncodePixel,
};

}  // namespace ham4q
