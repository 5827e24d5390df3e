// The output file's big-endian writes and their latched result.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "format/ilbm/output_file.h"
#include "win16/testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the byte, word, long and block writers on a real file and compares what lands on disk. Each
// case starts with Reopen, which gives an empty file and an unlatched out_, then writes through
// out_, and ends with Written, which closes the file and reads it back. file_ owns the handle
// while out_ only carries a copy, so after Written nothing may be written until the next Reopen.
class OutputFileWritesTest : public ::testing::Test {
  protected:
    void SetUp() override { Reopen(); }
    // A fresh, empty output file.
    void Reopen() {
        // Skipped on the first call from SetUp and after Written, when file_ holds HFILE_ERROR.
        if (file_ != HFILE_ERROR) _lclose(file_);
        OFSTRUCT info{};
        // OF_CREATE cuts an existing file to zero length, so bytes of the previous case cannot
        // show up in this one.
        file_ = OpenFile(path_.c_str(), &info, OF_CREATE | OF_WRITE);
        ASSERT_NE(file_, HFILE_ERROR);
        out_ = ham4q::OutputFile{file_};
    }
    void TearDown() override {
        win16::testing::ClearFaults();
        if (file_ != HFILE_ERROR) _lclose(file_);
    }
    Bytes Written() {
        _lclose(file_);
        // Marks the handle as closed so that neither Reopen nor TearDown closes it again.
        file_ = HFILE_ERROR;
        return FileBytes(path_);
    }

    TempDir directory_;
    std::string path_ = directory_ / "out.bin";
    HFILE file_ = HFILE_ERROR;
    ham4q::OutputFile out_;
};

struct WriteCase {
    const char* name;
    std::function<void(ham4q::OutputFile&)> write;
    Bytes expected;
};

TEST_F(OutputFileWritesTest, WritesValuesMostSignificantByteFirst) {
    // The zero in the middle shows that the count, not a NUL, decides how much is written.
    const std::uint8_t raw[] = {0x10, 0x00, 0xFF};
    const std::vector<WriteCase> cases = {
        {"WriteByte keeps the low byte", [](ham4q::OutputFile& f) { ham4q::WriteByte(f, 0x1234); }, {0x34}},
        {"WriteWord", [](ham4q::OutputFile& f) { ham4q::WriteWord(f, 0xA1B2); }, {0xA1, 0xB2}},
        {"WriteLong", [](ham4q::OutputFile& f) { ham4q::WriteLong(f, 0x01020304); }, {1, 2, 3, 4}},
        {"WriteLong of FORM", [](ham4q::OutputFile& f) { ham4q::WriteLong(f, 0x464F524D); }, {'F', 'O', 'R', 'M'}},
        {"WriteBytes as in memory", [&](ham4q::OutputFile& f) { ham4q::WriteBytes(f, raw, 3); }, {0x10, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        Reopen();
        c.write(out_);
        EXPECT_EQ(Written(), c.expected) << c.name;
        // The latch is in out_, not in the file, so it can still be read after Written has closed
        // the handle.
        EXPECT_FALSE(out_.shortWrite) << c.name << ": a full write latched a short one";
    }
}

// Anything but the full count latches shortWrite, and a later full write
// leaves it set.
TEST_F(OutputFileWritesTest, ShortWritesLatch) {
    struct Case {
        const char* name;
        UINT shortBytes;  // what the failing _lwrite writes
        bool badHandle;
        std::function<void(ham4q::OutputFile&)> write;
        Bytes written;  // the file afterwards, the later full write included
    };
    // Each case writes twice, first short and then in full, so the file holds both. With 3 of 4
    // bytes, 11 22 33 is followed by 11 22 33 44, 7 bytes in all.
    const std::vector<Case> cases = {
        {"WriteByte, nothing written", 0, false, [](ham4q::OutputFile& f) { ham4q::WriteByte(f, 1); }, {1}},
        {"WriteWord, nothing written", 0, false, [](ham4q::OutputFile& f) { ham4q::WriteWord(f, 1); }, {0, 1}},
        {"WriteLong, nothing written", 0, false, [](ham4q::OutputFile& f) { ham4q::WriteLong(f, 1); }, {0, 0, 0, 1}},
        {"WriteBytes, nothing written",
         0,
         false,
         [](ham4q::OutputFile& f) { ham4q::WriteBytes(f, "abcd", 4); },
         {'a', 'b', 'c', 'd'}},
        {"WriteLong, 3 of 4 bytes written",
         3,
         false,
         [](ham4q::OutputFile& f) { ham4q::WriteLong(f, 0x11223344); },
         {0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x44}},
        {"WriteLong on a handle that is not open", 0, true, [](ham4q::OutputFile& f) { ham4q::WriteLong(f, 7); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        // Replaces only the copy in out_. file_ stays valid, so Written still closes and reads the
        // real file, which is empty because both writes went to the bad handle.
        if (c.badHandle) out_.handle = static_cast<HFILE>(30000);
        win16::testing::Faults faults;
        // Only the first write falls short. The bad handle needs no injected fault, as it fails by
        // itself.
        faults.shortWrite = c.badHandle ? 0 : 1;
        faults.shortWriteBytes = c.shortBytes;
        win16::testing::SetFaults(faults);
        c.write(out_);
        EXPECT_TRUE(out_.shortWrite) << "expected the latch set after a short write";
        // The same write again, now past the fault, so it succeeds on a good handle and tests that
        // success does not reset the latch.
        c.write(out_);
        EXPECT_TRUE(out_.shortWrite) << "a later full write cleared the latch";
        EXPECT_EQ(Written(), c.written);
        win16::testing::ClearFaults();
    }
}

}  // namespace
