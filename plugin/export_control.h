// The handlers of the selectors and the services of the export control.
#pragma once

#include <cstdint>

namespace ham4q {

void StartExport();
void PrepareExport();
void FinishExport();
// Gives back what an unfinished export holds and removes its partial file,
// without a message.
void DiscardExport();
void ContinueExport();

// 1 when the caller is the module's own host; 0 after telling the user.
std::uint8_t VerifyHost();

// The row sizes for a width: planeRowBytes = planeStride = 2 x ceil(width / 16),
// rowBytes = 6 x planeRowBytes.
struct RowGeometry {
    std::int32_t planeRowBytes, planeStride, rowBytes;
};
RowGeometry GeometryFor(std::int32_t width);
// Sets the row sizes and takes the PlanarRow and the three ErrorRows; false
// (nothing held) when a block cannot be had.
bool AllocRowBuffers();

// Writes the request for one row (rowCount: the empty rectangle).
void RequestRow(std::int16_t row);
// Copies count bytes; the ranges must not overlap.
void MoveBytes(const void* source, void* destination, std::uint32_t count);

}  // namespace ham4q
