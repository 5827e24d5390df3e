// Shared helpers of the fixed-point tests: readable Fixed and Fract
// literals, hex formatting, and a fixture that runs a test on each path.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fixmath/fixmath.h"

namespace fixmath_test {

constexpr int32_t Fix(double value) { return int32_t(value * 65536.0); }
constexpr int32_t Frac(double value) { return int32_t(value * 1073741824.0); }
constexpr int32_t Raw(uint32_t bits) { return int32_t(bits); }

inline std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}
inline std::string Hex32(int32_t value) { return Hex(uint32_t(value)); }

inline double DoubleOf(uint64_t bits) { return std::bit_cast<double>(bits); }

// Runs each test once with cpuPath -1 (narrow) and once with +1 (wide).
class BothPaths : public ::testing::TestWithParam<int16_t> {
  protected:
    void SetUp() override { cpuPath = GetParam(); }
    void TearDown() override { cpuPath = 0; }
};

inline std::string PathName(const ::testing::TestParamInfo<int16_t>& info) {
    return info.param < 0 ? "Narrow" : "Wide";
}

}  // namespace fixmath_test

#define INSTANTIATE_ON_BOTH_PATHS(suite) \
    INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::Values(int16_t(-1), int16_t(1)), fixmath_test::PathName)
