#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win16/windows.h"

namespace {

class Profile : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        unsetenv("HAM4Q_THREADS");
        unsetenv("MY_APP_SOME_KEY");
        WriteProfileString("HAM4Q", "Threads", nullptr);
    }
};

TEST_F(Profile, NumbersAreReadAsTheirLeadingDigits) {
    struct Case {
        const char* value;  // nullptr: no entry
        UINT expected;
    } cases[] = {
        {nullptr, 42},
        {"8", 8},
        {"  12 threads", 12},
        {"\t3", 3},
        {"0", 0},
        {"", 0},
        {"four", 0},
        {"-3", 0},
        {"+3", 0},
        {"65535", 65535},
        {"99999999999999999999", 65535},
    };
    for (const auto& c : cases) {
        WriteProfileString("HAM4Q", "Threads", c.value);
        EXPECT_EQ(GetProfileInt("HAM4Q", "Threads", 42), c.expected) << (c.value ? c.value : "no entry");
    }
}

TEST_F(Profile, WrittenEntriesComeBeforeTheEnvironment) {
    setenv("HAM4Q_THREADS", "6", 1);
    EXPECT_EQ(GetProfileInt("HAM4Q", "Threads", 0), 6);
    EXPECT_EQ(GetProfileInt("ham4q", "threads", 0), 6) << "names in any case";
    ASSERT_TRUE(WriteProfileString("Ham4Q", "THREADS", "2"));
    EXPECT_EQ(GetProfileInt("HAM4Q", "Threads", 0), 2);
    WriteProfileString("HAM4Q", "Threads", nullptr);
    EXPECT_EQ(GetProfileInt("HAM4Q", "Threads", 0), 6) << "removing the entry gives the environment back";
    setenv("MY_APP_SOME_KEY", "5", 1);
    EXPECT_EQ(GetProfileInt("my-app", "some key", 1), 5) << "other characters become '_'";
    EXPECT_EQ(GetProfileInt("HAM4Q", "Other", 9), 9);
}

TEST_F(Profile, StringsAndMissingNames) {
    char buffer[6];
    EXPECT_EQ(GetProfileString("HAM4Q", "Threads", "none", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "none");
    WriteProfileString("HAM4Q", "Threads", "1234567");
    EXPECT_EQ(GetProfileString("HAM4Q", "Threads", "", buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "12345") << "cut to the buffer";
    EXPECT_EQ(GetProfileInt(nullptr, "Threads", 4), 4);
    EXPECT_EQ(GetProfileInt("HAM4Q", nullptr, 4), 4);
    EXPECT_FALSE(WriteProfileString(nullptr, "Threads", "1"));
}

}  // namespace
