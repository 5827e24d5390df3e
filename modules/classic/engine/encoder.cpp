// The HAM encoder of the second pass: per pixel a base colour or a modify
// code, and Floyd-Steinberg diffusion of the error it leaves.
#include <cstdlib>

#include "modules/classic/engine/encoder.h"

#include "modules/classic/engine/nearest_table.h"

namespace ham4q {

namespace {

constexpr int kModifyThreshold = 16;    // a modify code this close stands without a look at the base colours
constexpr int kFirstColumnCost = 2048;  // above any base-colour distance: column 0 takes a base colour

int Difference(int level, std::uint32_t held) { return std::abs(level - static_cast<std::int16_t>(held)); }

int Error(int level, std::uint32_t held) { return level - static_cast<std::int16_t>(held); }

struct PixelError {
    int red, green, blue;
};

void AddShare(ColourEngine& engine, std::int32_t entry, int weight, const PixelError& e) {
    engine.errRed[entry] = static_cast<std::int16_t>(engine.errRed[entry] + weight * e.red);
    engine.errGreen[entry] = static_cast<std::int16_t>(engine.errGreen[entry] + weight * e.green);
    engine.errBlue[entry] = static_cast<std::int16_t>(engine.errBlue[entry] + weight * e.blue);
}

// The shares are 16 times the error, divided by 16 when the row driver uses
// them; those that fall outside the row are dropped, not redistributed.
void DiffuseError(ColourEngine& engine, std::int32_t x, const PixelError& e) {
    const std::int32_t w = engine.errorWidth;
    if (x < w - 1) {
        AddShare(engine, x + 1, 7, e);
        AddShare(engine, w + x + 1, 1, e);
    }
    AddShare(engine, w + x, 5, e);
    if (x != 0) AddShare(engine, w + x - 1, 3, e);
}

}  // namespace

// The component whose difference is strictly the largest is modified;
// without one, the previous code shows the held colour again.
std::uint16_t ChooseModifyCode(ColourEngine& engine, Pixel pixel, std::int16_t column) {
    if (column == 0) return 0;
    const int dRed = Difference(pixel.red, engine.heldRed);
    const int dGreen = Difference(pixel.green, engine.heldGreen);
    const int dBlue = Difference(pixel.blue, engine.heldBlue);
    if (dGreen < dRed && dBlue < dRed) {
        engine.heldRed = static_cast<std::uint32_t>(pixel.red & 0xF0);
        return static_cast<std::uint16_t>(kHam6ModifyRed + (pixel.red >> 4));
    }
    if (dGreen > dRed && dBlue < dGreen) {
        engine.heldGreen = static_cast<std::uint32_t>(pixel.green & 0xF0);
        return static_cast<std::uint16_t>(kHam6ModifyGreen + (pixel.green >> 4));
    }
    if (dBlue > dGreen && dBlue > dRed) {
        engine.heldBlue = static_cast<std::uint32_t>(pixel.blue & 0xF0);
        return static_cast<std::uint16_t>(kHam6ModifyBlue + (pixel.blue >> 4));
    }
    return engine.prevCode;
}

std::uint8_t EncodePixel(ColourEngine& engine, Pixel pixel, std::int16_t column) {
    auto code = static_cast<std::uint8_t>(ChooseModifyCode(engine, pixel, column));
    int cost = Difference(pixel.red, engine.heldRed) + Difference(pixel.green, engine.heldGreen) +
               Difference(pixel.blue, engine.heldBlue);
    if (column == 0) cost = kFirstColumnCost;
    if (cost > kModifyThreshold) {
        const NearestBase nearest = LookupNearest(engine, pixel);
        if (static_cast<std::int16_t>(nearest.distance) < cost) {
            const int k = nearest.index;
            code = static_cast<std::uint8_t>(k);
            engine.heldRed = engine.paletteRed[k];
            engine.heldGreen = engine.paletteGreen[k];
            engine.heldBlue = engine.paletteBlue[k];
        }
    }
    engine.prevCode = code;

    DiffuseError(
        engine, column,
        {Error(pixel.red, engine.heldRed), Error(pixel.green, engine.heldGreen), Error(pixel.blue, engine.heldBlue)});
    return code;
}

void StartEncodingRow(ColourEngine& engine) {
    engine.heldRed = engine.heldGreen = engine.heldBlue = 0;
    engine.prevCode = 0;
}

}  // namespace ham4q
