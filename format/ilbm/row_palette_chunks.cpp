/*
 * Builds the data of the per-row palette chunks, without chunk id, length or pad byte, from one
 * register list per row. The SHAM form stores each palette whole, while the PCHG form stores only
 * the registers that differ from the row above. PCHG needs two passes: the first collects the
 * changes and their totals, which the header must hold ahead of the line mask and the changes
 * themselves.
 */
#include "format/ilbm/row_palette_chunks.h"

#include <algorithm>
#include <stdexcept>

#include "format/ilbm/ilbm_format.h"

namespace ham4q {
namespace {

void PutWord(std::vector<std::uint8_t>& out, unsigned word) {
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word));
}

void PutLong(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutWord(out, value >> 16);
    PutWord(out, value & 0xFFFF);
}

// Keeps the top four bits of each gun: 0x12, 0xAB, 0xFF give 0x1AF.
unsigned Word12(const RowRegisters& registers, std::size_t r) {
    return static_cast<unsigned>((registers[3 * r] >> 4) << 8 | (registers[3 * r + 1] >> 4) << 4 |
                                 registers[3 * r + 2] >> 4);
}

}  // namespace

std::vector<std::uint8_t> ShamChunkData(std::span<const RowRegisters> palettes) {
    std::vector<std::uint8_t> out;
    out.reserve(2 + palettes.size() * 2 * kShamRegisters);
    PutWord(out, kShamVersion);
    for (const RowRegisters& registers : palettes) {
        if (registers.size() != 3 * kShamRegisters) throw std::invalid_argument("a SHAM palette holds 16 registers");
        for (std::size_t r = 0; r < kShamRegisters; ++r) PutWord(out, Word12(registers, r));
    }
    return out;
}

std::vector<std::uint8_t> PchgChunkData(std::span<const RowRegisters> palettes, bool small) {
    const std::size_t rows = palettes.size();
    // Each row's changed registers, compared as the chunk stores them.
    std::vector<std::vector<std::size_t>> changes(rows);
    std::size_t lowest = SIZE_MAX, highest = 0, most = 0, total = 0, changedLines = 0;
    // Starts at row 1 because row 0 has no row above; its colours come from CMAP and its mask bit
    // stays clear.
    for (std::size_t y = 1; y < rows; ++y) {
        const RowRegisters& above = palettes[y - 1];
        const RowRegisters& here = palettes[y];
        if (here.size() != above.size()) throw std::invalid_argument("every row holds the same registers");
        if (small && here.size() > 3 * 2 * kPchgSmallSet)
            throw std::invalid_argument("small changes reach 32 registers");
        for (std::size_t r = 0; 3 * r < here.size(); ++r) {
            // Small changes compare the 12-bit words, so 0x12 turning into 0x1F counts as no
            // change.
            const bool differs =
                small ? Word12(here, r) != Word12(above, r)
                      : !std::equal(here.begin() + 3 * r, here.begin() + 3 * r + 3, above.begin() + 3 * r);
            if (!differs) continue;
            changes[y].push_back(r);
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
        }
        most = std::max(most, changes[y].size());
        total += changes[y].size();
        changedLines += changes[y].empty() ? 0 : 1;
    }
    std::vector<std::uint8_t> out;
    PutWord(out, kPchgCompressionNone);
    PutWord(out, small ? kPchgSmall : kPchgBig);
    PutWord(out, 0);  // start line
    PutWord(out, static_cast<unsigned>(rows));
    PutWord(out, static_cast<unsigned>(changedLines));
    // Without changes lowest is still SIZE_MAX, so 0 is written instead.
    PutWord(out, static_cast<unsigned>(total ? lowest : 0));
    PutWord(out, static_cast<unsigned>(highest));
    PutWord(out, static_cast<unsigned>(most));
    PutLong(out, static_cast<std::uint32_t>(total));
    std::vector<std::uint32_t> mask((rows + 31) / 32, 0);
    // Row 33 sets 0x40000000 in the second longword. The loop below must visit the marked rows in
    // the same order, as the changes carry no row number.
    for (std::size_t y = 0; y < rows; ++y)
        if (!changes[y].empty()) mask[y / 32] |= 0x80000000u >> (y % 32);
    for (const std::uint32_t word : mask) PutLong(out, word);
    for (std::size_t y = 0; y < rows; ++y) {
        if (changes[y].empty()) continue;
        const RowRegisters& here = palettes[y];
        if (small) {
            // The registers were collected in ascending order, so those below 16 come first and
            // the two counts are enough to split the list.
            const auto low = static_cast<std::size_t>(
                std::count_if(changes[y].begin(), changes[y].end(), [](std::size_t r) { return r < kPchgSmallSet; }));
            out.push_back(static_cast<std::uint8_t>(low));
            out.push_back(static_cast<std::uint8_t>(changes[y].size() - low));
            // Register 17 with colour 0x1AF becomes 0x11AF; its place after the first count's
            // entries tells it from register 1.
            for (const std::size_t r : changes[y])
                PutWord(out, static_cast<unsigned>((r % kPchgSmallSet) << 12) | Word12(here, r));
        } else {
            PutWord(out, static_cast<unsigned>(changes[y].size()));
            for (const std::size_t r : changes[y]) {
                PutWord(out, static_cast<unsigned>(r));
                out.push_back(0);  // alpha
                out.push_back(here[3 * r]);
                out.push_back(here[3 * r + 2]);
                out.push_back(here[3 * r + 1]);
            }
        }
    }
    return out;
}

}  // namespace ham4q
