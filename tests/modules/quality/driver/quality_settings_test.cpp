// The quality module's encoder settings: the thread count from the profile
// entry keeps to the limit both modules share, and without one follows
// the affinity mask and the picture's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/affinity_mask.h"
#include "contract/module_settings.h"
#include "modules/quality/driver/quality_start.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace {

using ham4q::hamx::Quality;
using ham4q::hamx::QualityChoices;
using ham4q::testing::AffinityMask;

class QualitySettings : public ::testing::Test {
  protected:
    void TearDown() override { WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, nullptr); }
};

TEST_F(QualitySettings, ThreadsKeepToTheLimitBothModulesShare) {
    const int cores = ham4q::UsableCores();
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
        {" 7 ", 7},
        // No number: the default, as the command warns, not the leading digits.
        {"12abc", std::min(cores, ham4q::kMostThreads)},
        {"1abc", std::min(cores, ham4q::kMostThreads)},
    };
    for (const auto& c : cases) {
        WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, c.entry);
        EXPECT_EQ(ham4q::hamx::SettingsOf({}, 1024, 768).threads, c.expected) << (c.entry ? c.entry : "no entry");
    }
}

// The encoder takes a count given to it to the same limit, whoever calls
// it: the module, its benchmark or a program of its own.
TEST(QualityEncoderThreads, ACountGivenKeepsToTheLimitBothModulesShare) {
    const int cores = ham4q::UsableCores();
    struct Case {
        int given, expected;
    } cases[] = {
        {1, 1},
        {7, 7},
        {ham4q::kMostThreads, ham4q::kMostThreads},
        {ham4q::kMostThreads + 1, ham4q::kMostThreads},
        {1000, ham4q::kMostThreads},
        {0, std::min(cores, ham4q::kMostThreads)},
    };
    for (const auto& c : cases) {
        ham4q::hamx::EncoderSettings settings;
        settings.threads = c.given;
        EXPECT_EQ(ham4q::hamx::ThreadCount(settings), c.expected) << "given " << c.given;
    }
}

// Without a Threads entry: one thread per processor of the mask, not of
// the machine; the fast quality on a picture of up to 320 x 256 on one
// thread, the beams of the others on all.
TEST_F(QualitySettings, DefaultThreadsFollowTheAffinityMaskAndThePicture) {
    AffinityMask mask;
    struct Case {
        int processors;
        Quality quality;
        std::int32_t width, height;
        int expected;
    } cases[] = {
        {2, Quality::Good, 1024, 1024, 2}, {1, Quality::Good, 1024, 1024, 1}, {2, Quality::Best, 1024, 1024, 2},
        {3, Quality::Fast, 321, 256, 3},   {3, Quality::Fast, 320, 256, 1},   {3, Quality::Fast, 100, 50, 1},
        {3, Quality::Good, 320, 256, 3},   {3, Quality::Best, 320, 256, 3},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        // A mask cannot be narrowed to more processors than it has.
        if (c.processors > mask.Count()) {
            ++skipped;
            continue;
        }
        ASSERT_TRUE(mask.Narrow(c.processors));
        QualityChoices choices;
        choices.quality = c.quality;
        EXPECT_EQ(ham4q::hamx::SettingsOf(choices, c.width, c.height).threads, c.expected)
            << c.processors << " processors, quality " << static_cast<int>(c.quality) << ", " << c.width << " x "
            << c.height;
    }
    if (skipped) GTEST_SKIP() << skipped << " cases need more than the " << mask.Count() << " processors of the mask";
}

}  // namespace
