#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "win16/testing.h"
#include "win16/windows.h"

namespace {

class GlobalMemory : public ::testing::Test {
  protected:
    void TearDown() override { win16::testing::ClearFaults(); }
};

TEST_F(GlobalMemory, ZeroInitIsHonouredAndOtherBlocksAreNotZero) {
    struct Case {
        UINT flags;
        std::uint8_t expected;
    } cases[] = {{GMEM_MOVEABLE | GMEM_ZEROINIT, 0x00}, {GMEM_MOVEABLE, 0xCD}, {GMEM_FIXED, 0xCD}};
    for (const auto& c : cases) {
        HGLOBAL handle = GlobalAlloc(c.flags, 100000);
        ASSERT_NE(handle, 0);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(handle));
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::all_of(bytes, bytes + 100000, [&](std::uint8_t b) { return b == c.expected; }))
            << "flags " << c.flags;
        EXPECT_EQ(GlobalSize(handle), 100000u);
        GlobalUnlock(handle);
        EXPECT_EQ(GlobalFree(handle), 0);
    }
}

TEST_F(GlobalMemory, LocksNestAndAddressStaysPut) {
    HGLOBAL handle = GlobalAlloc(GHND, 10);
    void* first = GlobalLock(handle);
    EXPECT_EQ(GlobalLock(handle), first);
    EXPECT_TRUE(GlobalUnlock(handle));
    EXPECT_FALSE(GlobalUnlock(handle));
    GlobalFree(handle);
}

TEST_F(GlobalMemory, BadHandlesAreRefusedNotCrashedOn) {
    HGLOBAL handle = GlobalAlloc(GHND, 4);
    ASSERT_EQ(GlobalFree(handle), 0);
    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GlobalFree(handle), handle);
    EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(GlobalAlloc(GHND, 0xFFFFFFFFu), 0);
}

TEST_F(GlobalMemory, InjectedFailuresHitTheNthCall) {
    win16::testing::Faults faults;
    faults.failGlobalAlloc = 2;
    faults.failGlobalLock = 1;
    win16::testing::SetFaults(faults);
    HGLOBAL first = GlobalAlloc(GHND, 8);
    EXPECT_NE(first, 0);
    EXPECT_EQ(GlobalAlloc(GHND, 8), 0);
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_NE(GlobalLock(first), nullptr);
    GlobalFree(first);
}

TEST_F(GlobalMemory, LeakReportListsHeldHandles) {
    auto before = win16::testing::LiveGlobalHandles().size();
    HGLOBAL handle = GlobalAlloc(GHND, 8);
    EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), before + 1);
    GlobalFree(handle);
    EXPECT_EQ(win16::testing::LiveGlobalHandles().size(), before);
}

}  // namespace
