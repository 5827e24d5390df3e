// The quality module's row driver: one Continue per delivered row.
#pragma once

#include "modules/quality/driver/quality_state.h"

namespace ham4q::hamx {

void ContinueQualityExport(QualityExport& quality);

}  // namespace ham4q::hamx
