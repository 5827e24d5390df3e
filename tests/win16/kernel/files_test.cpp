/*
 * Tests the file calls against real files in a fresh temporary directory: creating, existence
 * checks, writing, committing, closing and temporary files next to a target. Results are read back
 * through the standard library, so the calls are not checked only against themselves. Some tests
 * also look at the count of live files to catch handles left open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/temp_dir.h"
#include "win16/testing.h"
#include "win16/windows.h"
#include "common/file_contents.h"

namespace {

class Files : public ::testing::Test {
  protected:
    // Faults are set through a free function, not on the fixture, so they are cleared here to keep
    // them from reaching the next test.
    void TearDown() override { win16::testing::ClearFaults(); }
    TempDir dir;
    OFSTRUCT info{};
};

TEST_F(Files, CreateTruncatesAndWrites) {
    std::string path = dir / "out.bin";
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // OpenFile runs. Without truncation its tail would follow "HAM".
    std::ofstream(path) << "an older, longer content";
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "HAM", 3), 3);
    EXPECT_EQ(_lcommit(file), 0);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(FileText(path), "HAM");
    EXPECT_EQ(std::filesystem::canonical(path).string(), info.szPathName);
}

TEST_F(Files, ExistTellsFilesFromMissingOnes) {
    std::string path = dir / "there";
    std::ofstream(path) << "x";
    EXPECT_NE(OpenFile(path.c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile((dir / "missing").c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 2);
    // A directory exists but does not count as a file.
    EXPECT_EQ(OpenFile(dir.path().c_str(), &info, OF_EXIST), HFILE_ERROR);
    // The successful OF_EXIST check must not leave a file open either.
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(Files, CreateInAMissingDirectoryFails) {
    EXPECT_EQ(OpenFile((dir / "no/such/file").c_str(), &info, OF_CREATE | OF_WRITE), HFILE_ERROR);
}

TEST_F(Files, InjectedShortWriteAndCloseFailure) {
    win16::testing::Faults faults;
    // The second write stores one byte: "ab", then "c" of "cd", then "ef" give "abcef".
    faults.shortWrite = 2;
    faults.shortWriteBytes = 1;
    faults.failClose = 1;
    win16::testing::SetFaults(faults);
    std::string path = dir / "short";
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_WRITE);
    EXPECT_EQ(_lwrite(file, "ab", 2), 2);
    EXPECT_EQ(_lwrite(file, "cd", 2), 1);
    EXPECT_EQ(_lwrite(file, "ef", 2), 2);
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
    EXPECT_EQ(win16::testing::LiveFiles(), 0u) << "a failed close still closes the file";
    EXPECT_EQ(FileText(path), "abcef");
}

TEST_F(Files, UnknownHandlesAreErrors) {
    EXPECT_EQ(_lwrite(1234, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(1234), HFILE_ERROR);
    EXPECT_EQ(_lcommit(1234), HFILE_ERROR);
}

TEST_F(Files, TempFileBesideIsNewHiddenAndInTheTargetsDirectory) {
    std::string target = dir / "picture.ham";
    char first[4096], second[4096];
    HFILE a = OpenTempFileBeside(target.c_str(), first, sizeof first);
    HFILE b = OpenTempFileBeside(target.c_str(), second, sizeof second);
    ASSERT_NE(a, HFILE_ERROR);
    ASSERT_NE(b, HFILE_ERROR);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(dir.path()));
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind(".picture.ham.", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(target));
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(first).permissions()), 0666 & ~mask)
        << "the file gets the permissions of an ordinary new file";
    _lclose(a);
    _lclose(b);
    // Eight bytes cannot hold even the ".picture.ham." prefix.
    char tooSmall[8];
    EXPECT_EQ(OpenTempFileBeside(target.c_str(), tooSmall, sizeof tooSmall), HFILE_ERROR);
}

}  // namespace
