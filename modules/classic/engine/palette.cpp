// The base palette: the 16 most popular candidates of the census, or with
// few candidates the candidates themselves over a grey ramp.
#include "modules/classic/engine/palette.h"

#include "modules/classic/engine/census.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kEmptyPlace = kCandidateCapacity;  // count 0, never a candidate

void SetGreyRamp(ColourEngine& engine) {
    for (int k = 0; k < kBaseColours; ++k)
        engine.paletteRed[k] = engine.paletteGreen[k] = engine.paletteBlue[k] = static_cast<std::uint16_t>(16 * k);
}

void CopyCandidate(ColourEngine& engine, int slot, std::uint16_t candidate) {
    engine.paletteRed[slot] = engine.candRed[candidate];
    engine.paletteGreen[slot] = engine.candGreen[candidate];
    engine.paletteBlue[slot] = engine.candBlue[candidate];
}

}  // namespace

// One pass of insertion into a list of 16 kept in falling count order.  A
// count must be strictly greater to move ahead, so of equal counts the
// lower index stays first and one equal to the 16th is not taken.
void SelectTopCandidates(ColourEngine& engine) {
    for (auto& place : engine.topIndex) place = kEmptyPlace;
    for (std::uint32_t i = 0; i < engine.candTotal; ++i) {
        const std::uint16_t count = engine.candCount[i];
        int k = 0;
        while (k < kBaseColours && !(count > engine.candCount[engine.topIndex[k]])) ++k;
        if (k == kBaseColours) continue;
        for (int move = kBaseColours - 1; move > k; --move) engine.topIndex[move] = engine.topIndex[move - 1];
        engine.topIndex[k] = static_cast<std::uint16_t>(i);
    }
}

void BuildBasePalette(ColourEngine& engine) {
    SetGreyRamp(engine);
    if (engine.candTotal > kBaseColours) {
        SelectTopCandidates(engine);
        for (int k = 0; k < kBaseColours; ++k) CopyCandidate(engine, k, engine.topIndex[k]);
    } else {
        for (std::uint32_t k = 0; k < engine.candTotal; ++k)
            CopyCandidate(engine, static_cast<int>(k), static_cast<std::uint16_t>(k));
    }
    ReleaseCandidateTable(engine);
}

}  // namespace ham4q
