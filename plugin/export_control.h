// The handlers of the selectors and the services of the export control.
#pragma once

#include <cstdint>

namespace ham4q {

void StartExport();
void PrepareExport();
void FinishExport();
void ContinueExport();

// 1 when the caller is the module's own host; 0 after telling the user.
std::uint8_t VerifyHost();

// Writes the request for one row (rowCount: the empty rectangle).
void RequestRow(std::int16_t row);
// Copies count bytes; the ranges must not overlap.
void MoveBytes(const void* source, void* destination, std::uint32_t count);

}  // namespace ham4q
