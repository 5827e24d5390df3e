// The nearest-colour table, built from the base palette between the passes.
#pragma once

#include <cstdint>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

void BuildNearestTable(ColourEngine& engine);
NearestBase FindNearestBase(const ColourEngine& engine, Pixel pixel);
NearestBase LookupNearest(const ColourEngine& engine, Pixel pixel);
std::int16_t IntHypot(std::int16_t a, std::int16_t b);

}  // namespace ham4q
