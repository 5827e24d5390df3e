// The quality module's encoder settings: the thread count from the profile
// entry keeps to the limit both modules share.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "abi/thread_setting.h"
#include "hamx/module/quality_block.h"
#include "win16/windows.h"

namespace {

TEST(QualitySettings, ThreadsKeepToTheLimitBothModulesShare) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    struct Case {
        const char* entry;  // null: none
        int expected;
    } cases[] = {
        {"5", 5},
        {"32", 32},
        {"33", ham4q::kMostThreads},
        {"64", ham4q::kMostThreads},
        {"9999", ham4q::kMostThreads},
        {nullptr, std::min(cores, ham4q::kMostThreads)},
        {"0", std::min(cores, ham4q::kMostThreads)},
    };
    for (const auto& c : cases) {
        WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, c.entry);
        EXPECT_EQ(ham4q::hamx::SettingsOf({}).threads, c.expected) << (c.entry ? c.entry : "no entry");
    }
    WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, nullptr);
}

}  // namespace
