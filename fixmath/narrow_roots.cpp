#include <cstdint>

#include "fixmath/narrow_path.h"
#include "fixmath/word_chain.h"

namespace ham4q::fixmath::narrow {

namespace {

// Adds the square of a two-word magnitude into a four-word sum:
// low * low, twice low * high one word up, high * high two words up.
void AddSquare(Words<4>& sum, const Words<2>& m) {
    Words<2> cross = MultiplyWords(m[0], m[1]);
    AddInto(sum, MultiplyWords(m[0], m[0]), 0);
    AddInto(sum, cross, 1);
    AddInto(sum, cross, 1);
    AddInto(sum, MultiplyWords(m[1], m[1]), 2);
}

Words<4> WordsOf64(std::uint64_t x) { return {Word(x), Word(x >> 16), Word(x >> 32), Word(x >> 48)}; }

std::uint64_t Join64(const Words<4>& w) { return std::uint64_t(JoinLong(w[2], w[3])) << 32 | JoinLong(w[0], w[1]); }

}  // namespace

std::uint64_t SumOfSquares(std::int32_t a, std::int32_t b) {
    bool negative;
    Words<4> sum = {};
    AddSquare(sum, MagnitudeOf(a, negative));
    AddSquare(sum, MagnitudeOf(b, negative));
    return Join64(sum);
}

std::uint32_t Sqrt64(std::uint64_t x) {
    if (x == 0) return 0;
    // One register chain: the partial remainder in the top two words,
    // the bits of X not yet used below it, leading zero words skipped
    // (each holds eight zero result bits).
    Words<6> chain = {};
    Words<4> value = WordsOf64(x);
    int bit = 31;
    while (value[3] == 0) {
        ShiftLeft(value, 16);
        bit -= 8;
    }
    for (int i = 0; i < 4; ++i) chain[i] = value[i];
    ShiftLeft(chain, unsigned(bit + 1));

    Words<2> root = {};
    for (; bit >= 1; --bit) {
        Words<2> remainder = {chain[4], chain[5]};
        Words<2> trial = root;
        trial[(bit - 1) / 16] |= Word(1u << ((bit - 1) % 16));
        if (Compare(remainder, trial) >= 0) {
            SubtractFrom(remainder, trial);
            chain[4] = remainder[0];
            chain[5] = remainder[1];
            root[bit / 16] |= Word(1u << (bit % 16));
        }
        ShiftLeftBit(chain);
    }
    // Bit 0: 2 * remainder + the last bit of X against 2 * root + 1,
    // with the bit shifted out of the remainder as a 33rd bit.
    bool overflow = ShiftLeftBit(chain);
    Words<2> remainder = {chain[4], chain[5]};
    Words<2> twiceRootPlusOne = root;
    ShiftLeftBit(twiceRootPlusOne, true);
    if (overflow || Compare(remainder, twiceRootPlusOne) >= 0) AddInto(root, Words<1>{1});
    return JoinLong(root);
}

}  // namespace ham4q::fixmath::narrow
