// The colour engine's steps as the row driver, Start and Finish reach
// them, a row at a time: one table, so that a test can watch the driver
// with steps of its own while the module uses the engine's.  Every entry
// is set.
#pragma once

#include <cstdint>

#include "modules/classic/engine/census.h"
#include "modules/classic/engine/census_speculation.h"
#include "modules/classic/engine/encoder_row.h"
#include "modules/classic/engine/nearest_table.h"
#include "modules/classic/engine/palette.h"

namespace ham4q {

struct EngineSteps {
    bool (*allocCandidateTable)(ColourEngine&);
    void (*releaseCandidateTable)(ColourEngine&);
    void (*censusRow)(ColourEngine&, const std::uint8_t* rgb, std::int32_t width);
    void (*buildBasePalette)(ColourEngine&);
    void (*buildNearestTable)(ColourEngine&);
    // The span encoder is also what lets rows be encoded on several
    // threads.
    void (*encodeSpan)(const ColourEngine&, EncodingRow&, std::int32_t end);
    // Census rows tried on several threads and taken in order (see
    // census_speculation.h).
    void (*readyCandidatesForTrial)(ColourEngine&);
    void (*tryCensusRow)(const ColourEngine&, const std::uint8_t* rgb, std::int32_t width, TriedCensusRow&);
    bool (*takeTriedCensusRow)(ColourEngine&, const TriedCensusRow&);
};

inline constexpr EngineSteps kColourEngineSteps = {
    AllocCandidateTable, ReleaseCandidateTable,   CensusRow,    BuildBasePalette,   BuildNearestTable,
    EncodeSpan,          ReadyCandidatesForTrial, TryCensusRow, TakeTriedCensusRow,
};

}  // namespace ham4q
