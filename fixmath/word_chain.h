// The narrow path's building blocks: unsigned numbers held as chains of
// 16-bit words, least significant word first, moved and combined one word
// (or one bit, with carry) at a time.  Multiplication and division exist
// only as the processor's 16 x 16 -> 32 and 32 / 16 -> 16 operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ham4q::fixmath::narrow {

using Word = std::uint16_t;
template <std::size_t N>
using Words = std::array<Word, N>;

inline constexpr Word kTopBit = 0x8000;

// A 32-bit register pair as two words (DX:AX), and back.
inline Words<2> SplitLong(std::uint32_t value) { return {Word(value), Word(value >> 16)}; }
inline std::uint32_t JoinLong(Word low, Word high) { return std::uint32_t(high) << 16 | low; }
inline std::uint32_t JoinLong(const Words<2>& w) { return JoinLong(w[0], w[1]); }

template <std::size_t N>
bool IsZero(const Words<N>& w) {
    for (Word word : w)
        if (word != 0) return false;
    return true;
}

// -1, 0 or +1 as a is below, equal to or above b.
template <std::size_t N>
int Compare(const Words<N>& a, const Words<N>& b) {
    for (std::size_t i = N; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// One-bit shifts through the carry; each returns the bit shifted out.
template <std::size_t N>
bool ShiftLeftBit(Words<N>& w, bool carryIn = false) {
    for (Word& word : w) {
        bool out = word & kTopBit;
        word = Word(word << 1 | (carryIn ? 1 : 0));
        carryIn = out;
    }
    return carryIn;
}
template <std::size_t N>
bool ShiftRightBit(Words<N>& w, bool carryIn = false) {
    for (std::size_t i = N; i-- > 0;) {
        bool out = w[i] & 1;
        w[i] = Word(w[i] >> 1 | (carryIn ? kTopBit : 0));
        carryIn = out;
    }
    return carryIn;
}

// Logical shifts by any count: whole words are moved first, then one
// byte move, then single bits.
template <std::size_t N>
void ShiftLeft(Words<N>& w, unsigned count) {
    for (; count >= 16; count -= 16) {
        for (std::size_t i = N; i-- > 1;) w[i] = w[i - 1];
        w[0] = 0;
    }
    if (count >= 8) {
        for (std::size_t i = N; i-- > 1;) w[i] = Word(w[i] << 8 | w[i - 1] >> 8);
        w[0] = Word(w[0] << 8);
        count -= 8;
    }
    for (; count > 0; --count) ShiftLeftBit(w);
}
template <std::size_t N>
void ShiftRight(Words<N>& w, unsigned count) {
    for (; count >= 16; count -= 16) {
        for (std::size_t i = 0; i + 1 < N; ++i) w[i] = w[i + 1];
        w[N - 1] = 0;
    }
    if (count >= 8) {
        for (std::size_t i = 0; i + 1 < N; ++i) w[i] = Word(w[i] >> 8 | w[i + 1] << 8);
        w[N - 1] = Word(w[N - 1] >> 8);
        count -= 8;
    }
    for (; count > 0; --count) ShiftRightBit(w);
}

// acc += addend << (16 * atWord), carrying up the chain; returns the
// carry out of the top word.
template <std::size_t N, std::size_t M>
bool AddInto(Words<N>& acc, const Words<M>& addend, std::size_t atWord = 0) {
    unsigned carry = 0;
    for (std::size_t i = atWord; i < N; ++i) {
        unsigned sum = unsigned(acc[i]) + carry;
        if (i - atWord < M) sum += addend[i - atWord];
        acc[i] = Word(sum);
        carry = sum >> 16;
    }
    return carry != 0;
}

// acc -= subtrahend; returns the borrow out of the top word.
template <std::size_t N>
bool SubtractFrom(Words<N>& acc, const Words<N>& subtrahend) {
    unsigned borrow = 0;
    for (std::size_t i = 0; i < N; ++i) {
        unsigned difference = unsigned(acc[i]) - subtrahend[i] - borrow;
        acc[i] = Word(difference);
        borrow = (difference >> 16) & 1;
    }
    return borrow != 0;
}

// Two's complement of the whole chain.
template <std::size_t N>
void Negate(Words<N>& w) {
    unsigned carry = 1;
    for (Word& word : w) {
        unsigned sum = unsigned(Word(~word)) + carry;
        word = Word(sum);
        carry = sum >> 16;
    }
}

// The processor's unsigned 16 x 16 -> 32-bit multiplication.
inline Words<2> MultiplyWords(Word a, Word b) { return SplitLong(std::uint32_t(a) * b); }

// The processor's unsigned 32 / 16-bit division; high must be below
// divisor so that the quotient fits one word.
inline void DivideWords(Word high, Word low, Word divisor, Word& quotient, Word& remainder) {
    std::uint32_t dividend = JoinLong(low, high);
    quotient = Word(dividend / divisor);
    remainder = Word(dividend % divisor);
}

// Magnitude of a signed 32-bit value as two words (0x80000000 gives 2^31).
inline Words<2> MagnitudeOf(std::int32_t value, bool& negative) {
    Words<2> w = SplitLong(std::uint32_t(value));
    negative = w[1] & kTopBit;
    if (negative) Negate(w);
    return w;
}

}  // namespace ham4q::fixmath::narrow
