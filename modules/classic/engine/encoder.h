// The encoder of the second pass a pixel at a time: the oracle the tests
// hold the row encoder to.  Each returns the pixel's HAM code and leaves
// the held colour as the display shows it after the pixel.
#pragma once

#include <cstdint>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

std::uint16_t ChooseModifyCode(ColourEngine& engine, Pixel pixel, std::int16_t column);
std::uint8_t EncodePixel(ColourEngine& engine, Pixel pixel, std::int16_t column);
// A row starts from black and code 0.
void StartEncodingRow(ColourEngine& engine);

}  // namespace ham4q
