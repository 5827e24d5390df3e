// The start of a classic export, and the memory need it reports before.
#pragma once

#include <cstdint>

#include "modules/classic/driver/export_state.h"

namespace ham4q {

void StartExport(ExportState& state);
// The memory need reported before an export.
void PrepareExport(ExportState& state);

// The row sizes for a width: planeRowBytes = planeStride = 2 x ceil(width / 16),
// rowBytes = 6 x planeRowBytes.
struct RowGeometry {
    std::int32_t planeRowBytes, planeStride, rowBytes;
};
RowGeometry GeometryFor(std::int32_t width);
// Sets the row sizes and takes the PlanarRow and the three ErrorRows; false
// (nothing held) when a block cannot be had.
bool AllocRowBuffers(ExportState& state);

}  // namespace ham4q
