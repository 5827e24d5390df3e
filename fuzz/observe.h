// Makes every byte of a decoded picture count: the bytes are summed and
// the program branches on the sum, so valgrind reports a byte that was
// never written (ASan alone cannot see one), and ASan checks each read.
#pragma once

#include <cstdint>
#include <span>

namespace ham4q::fuzz {

inline void ObserveEveryByte(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0x9E3779B9u;
    for (std::uint8_t b : bytes) sum = (sum ^ b) * 0x01000193u;
    // The branch depends on every byte; the empty asm keeps it.
    if (sum == 0x12345678u) asm volatile("" ::: "memory");
}

}  // namespace ham4q::fuzz
