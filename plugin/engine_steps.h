// The colour engine's steps as the row driver, Start and Finish reach
// them: one table, so that a test can watch the driver with steps of its
// own while the module uses the engine's.
#pragma once

#include <cstdint>

#include "ham/census_speculation.h"
#include "ham/colour_engine.h"
#include "ham/row_steps.h"

namespace ham4q {

struct EngineSteps {
    bool (*allocCandidateTable)(ColourEngine&);
    void (*releaseCandidateTable)(ColourEngine&);
    void (*censusPixel)(ColourEngine&, Pixel, std::int16_t column);
    void (*buildBasePalette)(ColourEngine&);
    void (*buildNearestTable)(ColourEngine&);
    void (*startEncodingRow)(ColourEngine&);
    std::uint8_t (*encodePixel)(ColourEngine&, Pixel, std::int16_t column);
    // A row at a time, with the same results.  When null, the driver
    // calls the pixel steps above instead; the span encoder is also what
    // lets rows be encoded on several threads.
    void (*censusRow)(ColourEngine&, const std::uint8_t* rgb, std::int32_t width);
    void (*encodeSpan)(const ColourEngine&, EncodingRow&, std::int32_t end);
    // Census rows tried on several threads and taken in order (see
    // census_speculation.h); when null, the census runs row after row.
    void (*readyCandidatesForTrial)(ColourEngine&);
    void (*tryCensusRow)(const ColourEngine&, const std::uint8_t* rgb, std::int32_t width, TriedCensusRow&);
    bool (*takeTriedCensusRow)(ColourEngine&, const TriedCensusRow&);
};

inline constexpr EngineSteps kColourEngineSteps = {
    AllocCandidateTable, ReleaseCandidateTable, CensusPixel, BuildBasePalette, BuildNearestTable,
    StartEncodingRow,    EncodePixel,           CensusRow,   EncodeSpan,
    ReadyCandidatesForTrial, TryCensusRow,      TakeTriedCensusRow,
};

}  // namespace ham4q
