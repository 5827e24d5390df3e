// The big-endian write routines and their latched result.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "ilbm/ilbm_writer.h"
#include "plugin/export_state.h"
#include "win16/testing.h"
#include "common/file_contents.h"

namespace {

using ham4q::state;
using Bytes = std::vector<std::uint8_t>;

// Here the routines take a bare handle and report through the global `state`, so the fixture has
// to reset that result itself; it would otherwise survive from one test to the next.
class WriteRoutinesTest : public ::testing::Test {
  protected:
    void SetUp() override { Reopen(); }
    // A fresh, empty output file.
    void Reopen() {
        if (file_ != HFILE_ERROR) _lclose(file_);
        OFSTRUCT info{};
        file_ = OpenFile(path_.c_str(), &info, OF_CREATE | OF_WRITE);
        ASSERT_NE(file_, HFILE_ERROR);
        // Clears the latch together with the file, giving each case a clean result as well as an
        // empty file.
        state.result = ham4q::resultOk;
    }
    void TearDown() override {
        win16::testing::ClearFaults();
        if (file_ != HFILE_ERROR) _lclose(file_);
    }
    // Marks the file as closed once it has been read, so neither Reopen nor TearDown closes the
    // handle again. A test that wants to write more must call Reopen first.
    Bytes Written() {
        _lclose(file_);
        file_ = HFILE_ERROR;
        return FileBytes(path_);
    }

    TempDir directory_;
    std::string path_ = directory_ / "out.bin";
    HFILE file_ = HFILE_ERROR;
};

struct WriteCase {
    const char* name;
    std::function<void(HFILE)> write;
    Bytes expected;
};

TEST_F(WriteRoutinesTest, WritesValuesMostSignificantByteFirst) {
    const std::uint8_t raw[] = {0x10, 0x00, 0xFF};
    // 0x1234 through WriteByte must leave 0x34 alone, and the long 0x464F524D must read as the
    // letters FORM, which would come out reversed if the bytes were written in little-endian
    // order.
    const std::vector<WriteCase> cases = {
        {"WriteByte keeps the low byte", [](HFILE f) { ham4q::WriteByte(f, 0x1234); }, {0x34}},
        {"WriteWord", [](HFILE f) { ham4q::WriteWord(f, 0xA1B2); }, {0xA1, 0xB2}},
        {"WriteLong", [](HFILE f) { ham4q::WriteLong(f, 0x01020304); }, {1, 2, 3, 4}},
        {"WriteLong of FORM", [](HFILE f) { ham4q::WriteLong(f, 0x464F524D); },
         {'F', 'O', 'R', 'M'}},
        {"WriteBytes as in memory", [&](HFILE f) { ham4q::WriteBytes(f, raw, 3); },
         {0x10, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        // Needed before each write, because Written closed the file at the end of the previous
        // case.
        Reopen();
        c.write(file_);
        EXPECT_EQ(Written(), c.expected) << c.name;
        EXPECT_EQ(state.result, ham4q::resultOk) << c.name << ": expected result 0, got "
                                                 << state.result;
    }
}

TEST_F(WriteRoutinesTest, ShortWriteLatchesResultAndLaterWritesDoNotClearIt) {
    const std::vector<std::pair<const char*, std::function<void(HFILE)>>> cases = {
        {"WriteByte", [](HFILE f) { ham4q::WriteByte(f, 1); }},
        {"WriteWord", [](HFILE f) { ham4q::WriteWord(f, 1); }},
        {"WriteLong", [](HFILE f) { ham4q::WriteLong(f, 1); }},
        {"WriteBytes", [](HFILE f) { ham4q::WriteBytes(f, "abcd", 4); }},
    };
    for (const auto& [name, write] : cases) {
        // The file is not reopened between these cases, so the latch is cleared by hand; without
        // this, the 1 left by the previous case would satisfy the check even if this write latched
        // nothing. The file keeps growing, and its contents are not compared.
        state.result = ham4q::resultOk;
        win16::testing::Faults faults;
        // Setting the faults again for each case makes the next write, number 1, the one that
        // fails; the one after it succeeds.
        faults.shortWrite = 1;
        faults.shortWriteBytes = 0;
        win16::testing::SetFaults(faults);
        write(file_);
        EXPECT_EQ(state.result, 1) << name << ": expected 1 after a short write, got "
                                   << state.result;
        write(file_);  // a full write after it leaves the latch set
        EXPECT_EQ(state.result, 1) << name << ": a later good write cleared the latch";
    }
}

TEST_F(WriteRoutinesTest, FailedWriteOnBadHandleLatchesResult) {
    // The number is not a handle this test opened, so the failure comes from _lwrite itself and
    // not from an injected fault.
    ham4q::WriteLong(static_cast<HFILE>(30000), 7);
    EXPECT_EQ(state.result, 1);
}

TEST_F(WriteRoutinesTest, PartlyWrittenBytesCountAsShort) {
    win16::testing::Faults faults;
    faults.shortWrite = 1;
    // Three of the four bytes do reach the file, which tells a count below the request apart from
    // a write that fails outright. Both must give result 1.
    faults.shortWriteBytes = 3;
    win16::testing::SetFaults(faults);
    ham4q::WriteLong(file_, 0x11223344);
    EXPECT_EQ(state.result, 1);
    EXPECT_EQ(Written(), (Bytes{0x11, 0x22, 0x33}));
}

}  // namespace
