// ByteRun1 unpacking of single plane rows.
#include "format/ilbm/byterun1.h"

#include <gtest/gtest.h>

#include <vector>

namespace ham4q {
namespace {

// Runs UnpackByteRun1 on short hand-made inputs, each with a fixed row size, and compares the
// result code, the row and the input consumed. Name turns result codes into words for the failure
// messages.
const char* Name(UnpackResult result) {
    switch (result) {
        case UnpackResult::Ok: return "Ok";
        case UnpackResult::DataEnds: return "DataEnds";
        case UnpackResult::Overrun: return "Overrun";
    }
    return "?";
}

TEST(ByteRun1, UnpacksOneRow) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> in;
        std::size_t rowSize;
        UnpackResult result;
        std::vector<std::uint8_t> row;  // when Ok
        std::size_t used;               // input bytes consumed, when Ok
    };
    // A control byte n up to 127 copies n + 1 bytes; above 128 it repeats the next byte 257 - n
    // times, so 0xFE gives three copies and 0x81 gives 128. 0xFD gives four, one too many for a
    // row of three.
    const std::vector<Case> cases = {
        {"literal", {2, 7, 8, 9}, 3, UnpackResult::Ok, {7, 8, 9}, 4},
        {"repeat", {0xFE, 5}, 3, UnpackResult::Ok, {5, 5, 5}, 2},
        {"no-op skipped", {0x80, 0, 1, 0x80, 0xFF, 2}, 3, UnpackResult::Ok, {1, 2, 2}, 6},
        {"repeat of 128", {0x81, 4}, 128, UnpackResult::Ok, std::vector<std::uint8_t>(128, 4), 2},
        {"stops at the row's end", {1, 1, 2, 0, 9}, 2, UnpackResult::Ok, {1, 2}, 3},
        {"literal past the row", {2, 1, 2, 3}, 2, UnpackResult::Overrun, {}, 0},
        {"repeat past the row", {0xFD, 1}, 3, UnpackResult::Overrun, {}, 0},
        {"literal cut short", {3, 1, 2}, 4, UnpackResult::DataEnds, {}, 0},
        {"repeat without its byte", {0xFD}, 4, UnpackResult::DataEnds, {}, 0},
        {"no data", {}, 1, UnpackResult::DataEnds, {}, 0},
    };
    for (const auto& c : cases) {
        // The filler 0xEE occurs in no expected row, so a byte left unwritten fails the
        // comparison.
        std::vector<std::uint8_t> row(c.rowSize, 0xEE);
        std::size_t offset = 0;
        const auto result = UnpackByteRun1(c.in, offset, row);
        EXPECT_EQ(result, c.result) << c.what << ": expected " << Name(c.result) << ", got " << Name(result);
        // For the failing cases only the result code is checked; their row and offset are left
        // open.
        if (c.result == UnpackResult::Ok && result == UnpackResult::Ok) {
            EXPECT_EQ(row, c.row) << c.what;
            EXPECT_EQ(offset, c.used) << c.what << ": expected " << c.used << " bytes used, got " << offset;
        }
    }
}

}  // namespace
}  // namespace ham4q
