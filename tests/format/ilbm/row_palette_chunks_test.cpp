// The per-row palette chunks' data against bytes written out by hand from
// the chunks' layout.
#include "format/ilbm/row_palette_chunks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ham4q {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 16 registers: the colours given (red, green, blue bytes), then black.
RowRegisters Registers16(std::initializer_list<std::uint8_t> rgb) {
    RowRegisters registers(rgb);
    registers.resize(48, 0);
    return registers;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char piece[4];
    for (const auto b : bytes) {
        std::snprintf(piece, sizeof piece, "%02X ", b);
        text += piece;
    }
    return text;
}

TEST(RowPaletteChunks, ShamHoldsTheVersionThenEachRowsTopNibbles) {
    const std::vector<RowRegisters> palettes = {Registers16({0xF0, 0x0F, 0x88, 0x11, 0x22, 0x33}),
                                                Registers16({0x00, 0x00, 0xFF})};
    Bytes expected = {0x00, 0x00, 0x0F, 0x08, 0x01, 0x23};
    expected.resize(2 + 32, 0);
    expected.push_back(0x00);
    expected.push_back(0x0F);
    expected.resize(2 + 64, 0);
    EXPECT_EQ(Hex(ShamChunkData(palettes)), Hex(expected));
    EXPECT_THROW(ShamChunkData(std::vector<RowRegisters>{RowRegisters(45, 0)}), std::invalid_argument);
}

TEST(RowPaletteChunks, PchgListsTheRegistersThatChangeFromTheRowAbove) {
    // Row 1 changes nothing, row 2 registers 1 and 17 (of 32); in 12 bits
    // 0x11 and 0x1F are one level, so row 3's change of register 0 by its
    // low nibble is none, and row 33 (the second mask word) changes 31.
    std::vector<RowRegisters> small(34, RowRegisters(96, 0));
    for (std::size_t y = 2; y < small.size(); ++y) {
        small[y][3] = 0xA0, small[y][4] = 0xB0, small[y][5] = 0xC0;
        small[y][51] = 0x10, small[y][52] = 0x20, small[y][53] = 0x30;
    }
    for (std::size_t y = 3; y < small.size(); ++y) small[y][2] = 0x0F;
    small[33][93] = 0xFF;
    const Bytes expectedSmall = {0,    0, 0,    1,    0,    0,    0, 34,  // none, small, start 0, 34 lines
                                 0,    2, 0,    1,    0,    31,   0, 2,
                                 0,    0, 0,    3,  // 2 lines changed, registers 1 to 31, at most 2, 3 in all
                                 0x20, 0, 0,    0,    0x40, 0,    0, 0,  // rows 2 and 33
                                 1,    1, 0x1A, 0xBC, 0x11, 0x23,  // row 2: register 1, then 17 as 1 of the second set
                                 0,    1, 0xFF, 0x00};             // row 33: register 31, 0xF00
    EXPECT_EQ(Hex(PchgChunkData(small, true)), Hex(expectedSmall));

    // Big changes: register 40 of 64 in row 1, stored alpha, red, blue, green.
    std::vector<RowRegisters> big(2, RowRegisters(192, 0));
    big[1][120] = 0x12, big[1][121] = 0x34, big[1][122] = 0x56;
    const Bytes expectedBig = {0, 0, 0, 2, 0,    0, 0, 2, 0, 1, 0, 40, 0, 40,   0,    1,
                               0, 0, 0, 1, 0x40, 0, 0, 0, 0, 1, 0, 40, 0, 0x12, 0x56, 0x34};
    EXPECT_EQ(Hex(PchgChunkData(big, false)), Hex(expectedBig));
}

TEST(RowPaletteChunks, PchgWithoutChangesIsItsHeaderAndAnEmptyMask) {
    const std::vector<RowRegisters> still(3, Registers16({1, 2, 3}));
    const Bytes expected = {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Hex(PchgChunkData(still, true)), Hex(expected));
}

}  // namespace
}  // namespace ham4q
