/*
 * Checks far addresses by round trip: a FarMapping or FarProc object gives out an address, and
 * MapFarToNative or ResolveProc must lead back to the same byte or function. The fatal cases run
 * as death tests that match part of the message. The instance count and the WinFlags value outlast
 * a single test, so the tests on them compare with, or put back, the value found at the start.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "win16/far.h"
#include "win16/testing.h"

namespace {

TEST(FarAddress, MapsOffsetsInsideTheSegment) {
    std::array<std::uint8_t, 16> buffer{};
    win16::FarMapping mapping(buffer);
    FARPTR base = mapping.address();
    ASSERT_NE(base, 0u);
    EXPECT_EQ(OFFSETOF(base), 0);
    EXPECT_EQ(MapFarToNative(base, 16), buffer.data());
    EXPECT_EQ(MapFarToNative(base + 15, 1), buffer.data() + 15);
    // An empty range may start one past the last byte: offset 16 plus length 0 is 16, which
    // doesn't exceed the limit.
    EXPECT_EQ(MapFarToNative(base + 16, 0), buffer.data() + 16);
}

TEST(FarAddress, SelectorsAreReusedAfterRelease) {
    std::uint8_t a = 0, b = 0;
    // Outlives its mapping, and is only compared afterwards, never resolved.
    FARPTR first;
    {
        win16::FarMapping mapping(a);
        first = mapping.address();
    }
    win16::FarMapping again(b);
    EXPECT_EQ(again.address(), first);
    EXPECT_EQ(MapFarToNative(again.address(), 1), &b);
}

using FarAddressDeathTest = ::testing::Test;

TEST_F(FarAddressDeathTest, RangePastTheLimitIsFatal) {
    std::array<std::uint8_t, 8> buffer{};
    win16::FarMapping mapping(buffer);
    // From offset 0, 9 bytes end at 9, one past the limit; below, a single byte at offset 8 ends
    // there too.
    EXPECT_DEATH(MapFarToNative(mapping.address(), 9), "runs past the segment's limit of 8 bytes");
    EXPECT_DEATH(MapFarToNative(mapping.address() + 8, 1), "runs past");
}

TEST_F(FarAddressDeathTest, UnknownSelectorIsFatal) {
    EXPECT_DEATH(MapFarToNative(MAKEFARPTR(0x7FF7, 0), 1), "has no data segment");
    EXPECT_DEATH(MapFarToNative(0, 1), "has no data segment");
}

std::int32_t Twice(std::int32_t v) { return 2 * v; }
std::int32_t Negate(std::int32_t v) { return -v; }
using UnaryProc = std::int32_t(std::int32_t);
using OtherProc = void(double);

TEST(FarProcedure, CallsThroughItsFarAddress) {
    win16::FarProc twice(static_cast<UnaryProc*>(Twice));
    win16::FarProc negate(static_cast<UnaryProc*>(Negate));
    EXPECT_NE(twice.address(), negate.address());
    EXPECT_EQ(win16::ResolveProc<UnaryProc>(twice.address())(21), 42);
    EXPECT_EQ(win16::ResolveProc<UnaryProc>(negate.address())(5), -5);
}

TEST_F(FarAddressDeathTest, WrongSignatureOrDataAddressIsFatal) {
    win16::FarProc twice(static_cast<UnaryProc*>(Twice));
    EXPECT_DEATH(win16::ResolveProc<OtherProc>(twice.address()), "another signature");
    std::uint8_t byte = 0;
    win16::FarMapping data(byte);
    EXPECT_DEATH(win16::ResolveProc<UnaryProc>(data.address()), "not a registered procedure");
}

TEST(ProcInstance, CountsInstancesUntilFreed) {
    std::size_t before = win16::testing::LiveProcInstances();
    // Both calls pass the same function, yet each gives an address of its own that needs its own
    // FreeProcInstance.
    FARPROC a = MakeProcInstance(reinterpret_cast<NATIVEPROC>(Twice), 0);
    FARPROC b = MakeProcInstance(reinterpret_cast<NATIVEPROC>(Twice), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(win16::testing::LiveProcInstances(), before + 2);
    // The resolved pointer must be cast back to the function's real type before the call; calling
    // through another type is undefined.
    EXPECT_EQ(reinterpret_cast<UnaryProc*>(ResolveFarProc(a, nullptr))(4), 8);
    FreeProcInstance(a);
    FreeProcInstance(b);
    EXPECT_EQ(win16::testing::LiveProcInstances(), before);
}

TEST(WinFlags, DefaultIsA386AndCanBeSet) {
    DWORD original = GetWinFlags();
    EXPECT_TRUE(original & WF_CPU386);
    EXPECT_FALSE(original & WF_CPU286);
    SetWinFlags(WF_PMODE | WF_CPU286);
    EXPECT_EQ(GetWinFlags(), static_cast<DWORD>(WF_PMODE | WF_CPU286));
    SetWinFlags(original);
}

}  // namespace
