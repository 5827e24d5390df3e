// Argument generators of the differential run: values drawn to land on
// the hard cases (powers of two and their neighbours, the saturation
// limits, divisors around 65536, tiny values, special doubles) mixed with
// plain random bit patterns.
#pragma once

#include <bit>
#include <cstdint>
#include <random>

namespace fixmath_differential {

class Inputs {
  public:
    explicit Inputs(uint64_t seed) : random_(seed) {}

    uint32_t Bits32() { return uint32_t(random_()); }
    uint64_t Bits64() { return random_(); }
    unsigned Below(unsigned limit) { return unsigned(random_() % limit); }

    // A 32-bit argument, a mix of the hard kinds.
    int32_t Long() {
        switch (Below(8)) {
            case 0: return int32_t(Bits32());
            case 1: return NearPowerOfTwo();
            case 2: return NearLimit();
            case 3: return int32_t(Below(9)) - 4;
            case 4: return Signed(Bits32() >> Below(32));                   // random bit length
            case 5: return Signed((Below(3) + 1) * 65536u + Below(5) - 2);  // divisors at 65536
            case 6: return Signed((Bits32() >> Below(16)) << 16);           // whole Fixed values
            default: return Signed(Bits32() & (0xFFFFu << Below(17)));
        }
    }

    // A 16-bit argument.
    int16_t Short() {
        switch (Below(4)) {
            case 0: return int16_t(Bits32());
            case 1: return int16_t(Signed((1u << Below(16)) + Below(5) - 2));
            case 2: return int16_t(int(Below(9)) - 4);
            default: return int16_t(Below(2) ? 32767 - int(Below(3)) : -32768 + int(Below(3)));
        }
    }

    // A double whose exponent field lies around the boundaries of a
    // conversion with the given fraction bits and width (31 or 63),
    // or a special value, or a random bit pattern.
    double Double(int fractionBits, int width) {
        switch (Below(6)) {
            case 0: return Special();
            case 1: return std::bit_cast<double>(Bits64());
            case 2: return std::bit_cast<double>(Sign() | std::uint64_t(1u << Below(31)));  // exact integers
            default: {
                int low = 1023 - fractionBits - 2;
                int exponent = low + int(Below(unsigned(width + 5)));
                uint64_t fraction = Bits64() >> 12;
                if (Below(3) == 0) fraction = Below(2) ? 0 : (1ull << 52) - 1 - Below(3);
                return std::bit_cast<double>(Sign() | uint64_t(exponent) << 52 | fraction);
            }
        }
    }

    double Special() {
        static constexpr uint64_t kPatterns[] = {
            0x0000000000000000, 0x0000000000000001, 0x000FFFFFFFFFFFFF, 0x0008000000000000,
            0x7FF0000000000000, 0x7FF8000000000000, 0x7FF0000000000001, 0x7FFFFFFFFFFFFFFF,
            0x0010000000000000, 0x3FF0000000000000, 0x3FEFFFFFFFFFFFFF, 0x41E0000000000000,
            0x41DFFFFFFFFFFFFF, 0x43E0000000000000, 0x43DFFFFFFFFFFFFF, 0x40E0000000000000,
        };
        return std::bit_cast<double>(Sign() | kPatterns[Below(std::size(kPatterns))]);
    }

  private:
    uint64_t Sign() { return Below(2) ? 1ull << 63 : 0; }
    int32_t Signed(uint32_t magnitude) { return Below(2) ? int32_t(0u - magnitude) : int32_t(magnitude); }
    int32_t NearPowerOfTwo() { return Signed((1u << Below(32)) + Below(5) - 2); }
    int32_t NearLimit() { return Below(2) ? int32_t(0x7FFFFFFFu - Below(4)) : int32_t(0x80000000u + Below(4)); }

    std::mt19937_64 random_;
};

}  // namespace fixmath_differential
