// The end of a quality export.
#pragma once

#include "modules/quality/driver/quality_state.h"

namespace ham4q::hamx {

void FinishQualityExport(QualityExport& quality);
// Gives back what an unfinished export holds and removes its partial file.
void DiscardQualityExport(QualityExport& quality);

}  // namespace ham4q::hamx
