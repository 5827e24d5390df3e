// The checks every export module of this protocol makes at Start, on
// values passed in: the host check, the standard sizes, what can be
// converted; and the row request and the source pixels of the block.
// They hold no state; both modules make them.
#pragma once

#include <cstdint>

#include "contract/param_block.h"
#include "modules/common/core/pixel.h"
#include "modules/common/ui/message_boxes.h"

namespace ham4q {

// 1 when the block comes from the module's own host; 0 after telling the
// user (string 20001) in a box owned as ui says.
std::uint8_t VerifyHostOf(ExportParamBlock& block, const UiContext& ui);

// One of the six sizes a reader surely takes.
bool IsStandardSize(std::int32_t width, std::int32_t height);

// Grayscale, indexed or RGB, and a size the buffers can be made for: no
// negative count, and no rows without columns.
bool CanConvert(std::int16_t colorMode, std::int32_t width, std::int32_t height);

// The request for one whole row of the picture of `columns` x `rows` that
// Start accepted; a row at or past the last gives the empty rectangle.  A
// host that changes the block's counts later is still asked for the rows
// the module reads, never for fewer bytes than it reads.
void WriteRowRequest(ExportParamBlock& block, std::int16_t colorMode, std::int16_t row, std::int16_t columns,
                     std::int16_t rows);

// Bytes of one delivered pixel in a colour mode.
inline std::int32_t BytesPerPixel(std::int16_t colorMode) { return colorMode == colorRgb ? 3 : 1; }

// One source pixel at the cursor, by the colour mode accepted at Start.
Pixel ReadSourcePixel(const ExportParamBlock& block, std::int16_t colorMode, const std::uint8_t*& cursor);

}  // namespace ham4q
