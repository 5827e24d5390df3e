// The base palette, chosen from the census's candidates between the passes.
#pragma once

#include <cstdint>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

void BuildBasePalette(ColourEngine& engine);
void SelectTopCandidates(ColourEngine& engine);

}  // namespace ham4q
