// The HAM encoder of the second pass: per pixel a base colour or a modify
// code, and Floyd-Steinberg diffusion of the error it leaves.
#include <cstdlib>

#include "ham/colour_engine.h"
#include "plugin/export_state.h"

namespace ham4q {

namespace {

constexpr std::uint8_t kModifyBlue = 0x10;
constexpr std::uint8_t kModifyRed = 0x20;
constexpr std::uint8_t kModifyGreen = 0x30;
constexpr int kModifyThreshold = 16;    // a modify code this close stands without a look at the base colours
constexpr int kFirstColumnCost = 2048;  // above any base-colour distance: column 0 takes a base colour

int Difference(int level, std::uint32_t held) { return std::abs(level - static_cast<std::int16_t>(held)); }

int Error(int level, std::uint32_t held) { return level - static_cast<std::int16_t>(held); }

struct PixelError {
    int red, green, blue;
};

void AddShare(std::int32_t entry, int weight, const PixelError& e) {
    state.errRed[entry] = static_cast<std::int16_t>(state.errRed[entry] + weight * e.red);
    state.errGreen[entry] = static_cast<std::int16_t>(state.errGreen[entry] + weight * e.green);
    state.errBlue[entry] = static_cast<std::int16_t>(state.errBlue[entry] + weight * e.blue);
}

// The shares are 16 times the error, divided by 16 when the row driver uses
// them; those that fall outside the row are dropped, not redistributed.
void DiffuseError(const PixelError& e) {
    const std::int32_t x = state.column;
    const std::int32_t w = state.width;
    if (x < w - 1) {
        AddShare(x + 1, 7, e);
        AddShare(w + x + 1, 1, e);
    }
    AddShare(w + x, 5, e);
    if (x != 0) AddShare(w + x - 1, 3, e);
}

}  // namespace

// The component whose difference is strictly the largest is modified;
// without one, the previous code shows the held colour again.
std::uint16_t ChooseModifyCode() {
    if (state.column == 0) return 0;
    const int dRed = Difference(state.curRed, state.heldRed);
    const int dGreen = Difference(state.curGreen, state.heldGreen);
    const int dBlue = Difference(state.curBlue, state.heldBlue);
    if (dGreen < dRed && dBlue < dRed) {
        state.heldRed = static_cast<std::uint32_t>(state.curRed & 0xF0);
        return kModifyRed + (state.curRed >> 4);
    }
    if (dGreen > dRed && dBlue < dGreen) {
        state.heldGreen = static_cast<std::uint32_t>(state.curGreen & 0xF0);
        return kModifyGreen + (state.curGreen >> 4);
    }
    if (dBlue > dGreen && dBlue > dRed) {
        state.heldBlue = static_cast<std::uint32_t>(state.curBlue & 0xF0);
        return kModifyBlue + (state.curBlue >> 4);
    }
    return state.prevCode;
}

void EncodePixel() {
    state.code = static_cast<std::uint8_t>(ChooseModifyCode());
    int cost = Difference(state.curRed, state.heldRed) + Difference(state.curGreen, state.heldGreen) +
               Difference(state.curBlue, state.heldBlue);
    if (state.column == 0) cost = kFirstColumnCost;
    if (cost > kModifyThreshold) {
        const std::uint16_t k = LookupNearest();
        if (static_cast<std::int16_t>(state.nearestDist) < cost) {
            state.code = static_cast<std::uint8_t>(k);
            state.heldRed = state.paletteRed[k];
            state.heldGreen = state.paletteGreen[k];
            state.heldBlue = state.paletteBlue[k];
        }
    }
    state.prevCode = state.code;

    DiffuseError({Error(state.curRed, state.heldRed), Error(state.curGreen, state.heldGreen),
                  Error(state.curBlue, state.heldBlue)});
}

}  // namespace ham4q
