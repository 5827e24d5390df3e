// The thread count's one reading rule and both modules' defaults at their
// boundaries.
#include "modules/threads/thread_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "contract/module_settings.h"
#include "win16/windows.h"

namespace {

using ham4q::kMostThreads;
using ham4q::ThreadCount;
using ham4q::ThreadRule;

std::string Shown(std::optional<int> value) { return value ? std::to_string(*value) : "nothing"; }

TEST(ParseThreads, ANumberUpToTheLimitAsItIsALargerOneAsTheLimitAnythingElseAsNothing) {
    struct Case {
        const char* text;
        std::optional<int> expected;
        const char* warning;  // empty: none
    } cases[] = {
        {"0", 0, ""},
        {"7", 7, ""},
        {" 12 ", 12, ""},
        {"\t5\t", 5, ""},
        {"032", 32, ""},
        {"00000000000000000000000000007", 7, ""},
        {"32", 32, ""},
        {"33", 32, "HAM4Q_THREADS=33 is more than 32; each export takes 32"},
        {"9999", 32, "is more than 32"},
        {"99999999999999999999", 32, "is more than 32"},
        {"abc", std::nullopt, "HAM4Q_THREADS=abc is not a number from 0 to 32; each export takes its default"},
        {"12abc", std::nullopt, "is not a number"},
        {"1 2", std::nullopt, "is not a number"},
        {"-1", std::nullopt, "is not a number"},
        {"+3", std::nullopt, "is not a number"},
        {" ", std::nullopt, "is not a number"},
        {"", std::nullopt, "is not a number"},
    };
    for (const auto& c : cases) {
        std::string warning = "left over";
        const auto parsed = ham4q::ParseThreads(c.text, "HAM4Q_THREADS", &warning);
        EXPECT_EQ(parsed, c.expected) << "'" << c.text << "': expected " << Shown(c.expected) << ", got "
                                      << Shown(parsed);
        if (*c.warning)
            EXPECT_NE(warning.find(c.warning), std::string::npos) << "'" << c.text << "': " << warning;
        else
            EXPECT_EQ(warning, "") << "'" << c.text << "'";
    }
}

class ConfiguredThreads : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        unsetenv("HAM4Q_THREADS");
        WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, nullptr);
    }
};

// The modules read the entry (or the variable behind it) by the command's
// rule: a text the command warns about as no number is the default, never
// its leading digits.
TEST_F(ConfiguredThreads, TheEntryAndTheVariableAreReadByTheOneRule) {
    struct Case {
        const char* written;   // null: not written
        const char* variable;  // null: unset
        int expected;
    } cases[] = {
        {nullptr, nullptr, 0},
        {"6", nullptr, 6},
        {nullptr, "6", 6},
        {"2", "6", 2},
        {nullptr, "12abc", 0},
        {"12abc", nullptr, 0},
        {nullptr, "64", 32},
        {nullptr, " 9 ", 9},
        {nullptr, "-3", 0},
        {"", "6", 0},
        {nullptr, "99999999999999999999999", 32},
    };
    for (const auto& c : cases) {
        Clear();
        if (c.written) WriteProfileString(ham4q::kThreadsSection, ham4q::kThreadsKey, c.written);
        if (c.variable) setenv("HAM4Q_THREADS", c.variable, 1);
        const int got = ham4q::ConfiguredThreads();
        EXPECT_EQ(got, c.expected) << "entry " << (c.written ? c.written : "(none)") << ", variable "
                                   << (c.variable ? c.variable : "(unset)") << ": expected " << c.expected << ", got "
                                   << got;
    }
}

// The classic module's default: a thread per 256 columns, the free cores
// less the host's (all of one or two), at most ten, at most a row each,
// and the host's thread alone up to 320 x 256 pixels.
TEST(ThreadCount, TheClassicDefaultAtItsBoundaries) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        int freeCores, expected;
    } cases[] = {
        {"320 x 256 stays serial", 320, 256, 16, 1},   {"321 x 256: one thread, no room for a second", 321, 256, 16, 1},
        {"too narrow for a thread", 255, 1024, 16, 1}, {"one thread at 256 columns", 256, 1024, 16, 1},
        {"511 columns: still one", 511, 1024, 16, 1},  {"512 columns: two", 512, 1024, 16, 2},
        {"767 columns: two", 767, 1024, 16, 2},        {"768 columns: three", 768, 1024, 16, 3},
        {"2048 columns: eight", 2048, 1024, 16, 8},    {"the cap of ten", 8192, 1024, 16, 10},
        {"eleven free: ten", 8192, 1024, 11, 10},      {"ten free: nine", 8192, 1024, 10, 9},
        {"three free: two", 8192, 1024, 3, 2},         {"two free: both", 8192, 1024, 2, 2},
        {"one free: one", 8192, 1024, 1, 1},           {"a row each", 8192, 11, 16, 10},
        {"fewer rows than workers", 32767, 3, 16, 3},  {"no rows", 8192, 0, 16, 1},
    };
    for (const auto& c : cases) {
        const int got = ThreadCount(ThreadRule::Classic, c.width, c.height, {c.freeCores, c.freeCores});
        EXPECT_EQ(got, c.expected) << c.name << " (" << c.width << " x " << c.height << ", " << c.freeCores
                                   << " free): expected " << c.expected << ", got " << got;
    }
}

// The quality module's default counts every usable core, busy or not; only
// the fast quality keeps a small picture on one thread.
TEST(ThreadCount, TheQualityDefaults) {
    struct Case {
        const char* name;
        ThreadRule rule;
        std::int32_t width, height;
        ham4q::Cores cores;
        int expected;
    } cases[] = {
        {"fast, 320 x 256", ThreadRule::QualityFast, 320, 256, {16, 16}, 1},
        {"fast, 321 x 256", ThreadRule::QualityFast, 321, 256, {16, 16}, 16},
        {"fast, busy machine", ThreadRule::QualityFast, 1024, 1024, {16, 2}, 16},
        {"beams, 320 x 256", ThreadRule::QualityBeams, 320, 256, {16, 16}, 16},
        {"beams, one row", ThreadRule::QualityBeams, 8192, 1, {16, 16}, 16},
        {"beams, busy machine", ThreadRule::QualityBeams, 1024, 1024, {12, 1}, 12},
        {"beams, one core", ThreadRule::QualityBeams, 1024, 1024, {1, 1}, 1},
        {"beams, past the limit", ThreadRule::QualityBeams, 1024, 1024, {64, 64}, kMostThreads},
        {"fast, past the limit", ThreadRule::QualityFast, 1024, 1024, {64, 64}, kMostThreads},
    };
    for (const auto& c : cases) {
        const int got = ThreadCount(c.rule, c.width, c.height, c.cores);
        EXPECT_EQ(got, c.expected) << c.name << ": expected " << c.expected << ", got " << got;
    }
}

// A number given is used as it is, up to the limit; the classic module's
// passes also take no more threads than rows.
TEST(ThreadCount, AGivenNumberBeatsTheDefault) {
    struct Case {
        const char* name;
        ThreadRule rule;
        std::int32_t width, height;
        int configured, expected;
    } cases[] = {
        {"classic, small picture", ThreadRule::Classic, 100, 100, 5, 5},
        {"classic, narrow picture", ThreadRule::Classic, 255, 4096, 12, 12},
        {"classic, past the free cores", ThreadRule::Classic, 8192, 1024, 20, 20},
        {"classic, past the limit", ThreadRule::Classic, 8192, 1024, 40, kMostThreads},
        {"classic, more than rows", ThreadRule::Classic, 8192, 4, 8, 4},
        {"quality fast, small picture", ThreadRule::QualityFast, 100, 100, 5, 5},
        {"quality, more than rows", ThreadRule::QualityBeams, 8192, 4, 8, 8},
        {"quality, past the limit", ThreadRule::QualityBeams, 8192, 1024, 1000, kMostThreads},
    };
    for (const auto& c : cases) {
        const int got = ThreadCount(c.rule, c.width, c.height, {2, 2}, c.configured);
        EXPECT_EQ(got, c.expected) << c.name << ": expected " << c.expected << ", got " << got;
    }
}

// Rows on a wavefront take the free cores of the threads they were given,
// never fewer than two of two or more, never more than given.
TEST(WavefrontThreads, FreeCoresBoundTheThreadsGiven) {
    struct Case {
        int threads, freeCores, expected;
    } cases[] = {
        {1, 16, 1}, {1, 1, 1}, {2, 1, 2}, {2, 16, 2}, {3, 1, 2},    {3, 2, 2},
        {3, 3, 3},  {8, 5, 5}, {8, 8, 8}, {8, 16, 8}, {32, 12, 12},
    };
    for (const auto& c : cases) {
        const int got = ham4q::WavefrontThreads(c.threads, c.freeCores);
        EXPECT_EQ(got, c.expected) << c.threads << " threads, " << c.freeCores << " free: expected " << c.expected
                                   << ", got " << got;
    }
}

}  // namespace
