// The encoder a row at a time, with the same results as the per-pixel
// steps: the held colour, the code and the errors stay in locals, and the
// source is one row of 8-bit red, green, blue triples whatever the
// picture's colour mode.
#pragma once

#include <cstdint>

#include "modules/classic/engine/colour_engine.h"

namespace ham4q {

// One encoding row, encoded in spans from left to right.  The row reads
// nothing of the engine but its palette and the packed nearest table, so
// rows can be encoded on several threads at once.
//
// Each error row holds width entries of 16 times the error.  On entry
// they hold what the row above diffused into this row; the encoder
// replaces entry x by what this row diffuses into the row below once that
// is final, which is after pixel x + 1 (FinalEntries).  So the row below
// may read entry x as soon as FinalEntries exceeds x, and one error row
// per component serves any number of rows in flight.
struct EncodingRow {
    const std::uint8_t* rgb = nullptr;  // width triples
    std::int16_t* errRed = nullptr;
    std::int16_t* errGreen = nullptr;
    std::int16_t* errBlue = nullptr;
    std::uint8_t* codes = nullptr;  // one HAM code per pixel, out
    std::int32_t width = 0;

    // Where the row stands between spans.
    std::int32_t next = 0;  // the first pixel not yet encoded
    int heldRed = 0, heldGreen = 0, heldBlue = 0;
    std::uint8_t prevCode = 0;
    int rightRed = 0, rightGreen = 0, rightBlue = 0;                 // 7e of the pixel before, for the pixel at next
    int belowRed = 0, belowGreen = 0, belowBlue = 0;                 // entry next - 1 so far
    int belowRightRed = 0, belowRightGreen = 0, belowRightBlue = 0;  // entry next so far
};

// Encodes pixels row.next to end - 1; with end = width the row is done
// and its last entry written.  Needs entries 0 to end - 1 of the row above
// final.
void EncodeSpan(const ColourEngine& engine, EncodingRow& row, std::int32_t end);

// Error entries the row below may read now.
inline std::int32_t FinalEntries(const EncodingRow& row) {
    if (row.next >= row.width) return row.width;
    return row.next > 0 ? row.next - 1 : 0;
}

}  // namespace ham4q
