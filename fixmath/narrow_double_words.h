// A double seen as its four little-endian words, for the narrow path.
#pragma once

#include <cstring>

#include "fixmath/word_chain.h"

namespace ham4q::fixmath::narrow {

inline Words<4> WordsOfDouble(double x) {
    Words<4> w;
    std::memcpy(w.data(), &x, sizeof x);
    return w;
}

inline double DoubleOfWords(const Words<4>& w) {
    double x;
    std::memcpy(&x, w.data(), sizeof x);
    return x;
}

// The exponent field: bits 4-14 of the top word.
inline int ExponentField(const Words<4>& w) { return (w[3] >> 4) & 0x7FF; }
inline bool SignBit(const Words<4>& w) { return w[3] & kTopBit; }

}  // namespace ham4q::fixmath::narrow
