// The base palette: the 16 most popular candidates of the census, or with
// few candidates the candidates themselves over a grey ramp.
#include "ham/colour_engine.h"
#include "plugin/export_state.h"

namespace ham4q {

namespace {

constexpr std::uint16_t kEmptyPlace = kCandidateCapacity;  // count 0, never a candidate

void SetGreyRamp() {
    for (int k = 0; k < kBaseColours; ++k)
        state.paletteRed[k] = state.paletteGreen[k] = state.paletteBlue[k] = static_cast<std::uint16_t>(16 * k);
}

void CopyCandidate(int slot, std::uint16_t candidate) {
    state.paletteRed[slot] = state.candRed[candidate];
    state.paletteGreen[slot] = state.candGreen[candidate];
    state.paletteBlue[slot] = state.candBlue[candidate];
}

}  // namespace

// One pass of insertion into a list of 16 kept in falling count order.  A
// count must be strictly greater to move ahead, so of equal counts the
// lower index stays first and one equal to the 16th is not taken.
void SelectTopCandidates() {
    for (auto& place : state.topIndex) place = kEmptyPlace;
    for (std::uint32_t i = 0; i < state.candTotal; ++i) {
        const std::uint16_t count = state.candCount[i];
        int k = 0;
        while (k < kBaseColours && !(count > state.candCount[state.topIndex[k]])) ++k;
        if (k == kBaseColours) continue;
        for (int move = kBaseColours - 1; move > k; --move) state.topIndex[move] = state.topIndex[move - 1];
        state.topIndex[k] = static_cast<std::uint16_t>(i);
    }
}

void BuildBasePalette() {
    SetGreyRamp();
    if (state.candTotal > kBaseColours) {
        SelectTopCandidates();
        for (int k = 0; k < kBaseColours; ++k) CopyCandidate(k, state.topIndex[k]);
    } else {
        for (std::uint32_t k = 0; k < state.candTotal; ++k)
            CopyCandidate(static_cast<int>(k), static_cast<std::uint16_t>(k));
    }
    ReleaseCandidateTable();
}

}  // namespace ham4q
