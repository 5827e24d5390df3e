// The HAM colour engine's record: census, base palette and nearest-colour
// table, encoder all work on one ColourEngine that its owner creates and
// passes to every step; a step takes the pixel and column it works on and
// returns what it finds.  The steps are declared by their jobs' headers:
// census.h, palette.h, nearest_table.h, encoder.h and encoder_row.h.
#pragma once

#include <cstdint>

#include "format/ilbm/ilbm_format.h"
#include "modules/classic/engine/candidate_search.h"
#include "modules/common/core/pixel.h"

namespace ham4q {

inline constexpr int kCandidateCapacity = 999;  // indices 0 to 998
inline constexpr int kCandidateSlots = 1000;    // slot 999 stays empty, count 0
inline constexpr int kBaseColours = kHam6BaseColours;
inline constexpr int kNearestKeys = 4096;

// A base colour number and the sum of absolute differences to it.
struct NearestBase {
    std::int16_t index;
    std::uint16_t distance;
};

struct ColourEngine {
    // The CandidateTable: four blocks of kCandidateSlots entries, held from
    // AllocCandidateTable to the end of the census.
    std::uint8_t* candRed = nullptr;
    std::uint8_t* candGreen = nullptr;
    std::uint8_t* candBlue = nullptr;
    std::uint16_t* candCount = nullptr;
    std::uint32_t candTotal = 0;
    CandidateCache candidateCache;
    CandidateSearch candidateSearch = CandidateSearch::cached;

    // The BasePalette, and the candidates it was chosen from.
    std::uint16_t topIndex[kBaseColours] = {999, 999, 999, 999, 999, 999, 999, 999,
                                            999, 999, 999, 999, 999, 999, 999, 999};
    std::uint16_t paletteRed[kBaseColours] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};
    std::uint16_t paletteGreen[kBaseColours] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};
    std::uint16_t paletteBlue[kBaseColours] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};

    // The NearestTable, by 12-bit key (red nibble most significant).
    std::uint8_t nearestIndex[kNearestKeys] = {};
    std::uint16_t nearestError[kNearestKeys] = {};
    // The same table packed for the row encoder, one word per key: the
    // distance in bits 15-0, the base colour number in bits 19-16 and its
    // red, green and blue nibbles in bits 23-20, 27-24 and 31-28.
    std::uint32_t nearestPacked[kNearestKeys] = {};
    // The nibbles are the palette's levels: every level a multiple of 16
    // up to 240, as BuildBasePalette makes them.  Otherwise the row encoder
    // reads the levels from the palette.
    bool nearestPackedColours = false;

    // heldColor: what the HAM display holds after the previous pixel, and
    // that pixel's code.
    std::uint32_t heldRed = 0, heldGreen = 0, heldBlue = 0;
    std::uint8_t prevCode = 0;

    // The ErrorRows: per component 2 x errorWidth entries of 16 times the
    // diffused error; the first half is the row being encoded, the second
    // the row below.  The owner allocates them.
    std::int16_t* errRed = nullptr;
    std::int16_t* errGreen = nullptr;
    std::int16_t* errBlue = nullptr;
    std::int32_t errorWidth = 0;
};

}  // namespace ham4q
