/*
 * Exercises the file calls against real files in a temporary directory, in two groups. The first
 * opens, writes, commits and closes, and checks when held bytes reach the system and which call
 * reports a failure. The second follows the replacement protocol: OpenTempFileBeside notes what is
 * at the target, the caller writes and closes the temporary file, and ReplaceWithTempFile puts it
 * in place only if the target and its directory are still as found. Races are staged with forked
 * processes, pipes, directory locks and a pause hook. Injected faults and the last file error are
 * state shared across calls, so tests reset or take them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "win16/file_error.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

class Files : public ::testing::Test {
  protected:
    // Faults are set without naming a file, so they would carry over into the next test. This runs
    // even when an ASSERT has ended the test early.
    void TearDown() override { win16::testing::ClearFaults(); }
    TempDir dir;
    OFSTRUCT info{};
};

TEST_F(Files, CreateTruncatesAndWrites) {
    std::string path = dir / "out.bin";
    std::ofstream(path) << "an older, longer content";
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "HAM", 3), 3);
    EXPECT_EQ(_lcommit(file), 0);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(FileText(path), "HAM");
    // The path reported back is the resolved one, so the expected path goes through canonical()
    // too, which needs the file to exist.
    EXPECT_EQ(std::filesystem::canonical(path).string(), info.szPathName);
}

TEST_F(Files, ExistTellsFilesFromMissingOnes) {
    std::string path = dir / "there";
    std::ofstream(path) << "x";
    EXPECT_NE(OpenFile(path.c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile((dir / "missing").c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, 2);
    // A directory doesn't count as an existing file. The check below also shows that the
    // successful OF_EXIST call left no file open.
    EXPECT_EQ(OpenFile(dir.path().c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(Files, CreateInAMissingDirectoryFails) {
    EXPECT_EQ(OpenFile((dir / "no/such/file").c_str(), &info, OF_CREATE | OF_WRITE), HFILE_ERROR);
}

TEST_F(Files, InjectedShortWriteAndCloseFailure) {
    win16::testing::Faults faults;
    // The numbers pick which call fails: the second write takes 1 byte of its 2 and the first
    // close fails. "ab", "c" and "ef" therefore reach the file, giving "abcef".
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
    // After the failed close the handle is gone, so a caller must not close it again.
    EXPECT_EQ(win16::testing::LiveFiles(), 0u) << "a failed close still closes the file";
    EXPECT_EQ(FileText(path), "abcef");
}

TEST_F(Files, WritesAreGatheredIntoLargePieces) {
    std::string path = dir / "rows";
    std::string expected;
    win16::testing::ResetCounters();
    HFILE file = OpenFile(path.c_str(), &info, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    // The sizes add up to 76 * 2 + 300 * 1536 + 60000 = 520952 bytes. That is 7 whole pieces of
    // 65536 (458752 bytes) with 62200 bytes still held until the commit.
    for (int i = 0; i < 76; ++i) {  // small header fields, then rows
        const char field[2] = {static_cast<char>('A' + i % 26), static_cast<char>(i)};
        ASSERT_EQ(_lwrite(file, field, 2), 2);
        expected.append(field, 2);
    }
    for (int row = 0; row < 300; ++row) {
        std::string bytes(1536, static_cast<char>(row));
        // The row size isn't a divisor of 65536 once the 152 header bytes are in front, so rows
        // straddle the piece boundaries.
        ASSERT_EQ(_lwrite(file, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
        expected += bytes;
    }
    std::string large(200000, 'L');  // more than a piece at once
    ASSERT_EQ(_lwrite(file, large.data(), 60000), 60000u);
    expected.append(large, 0, 60000);
    EXPECT_EQ(std::filesystem::file_size(path) % 65536, 0u) << "only whole pieces are given to the system";
    EXPECT_EQ(_lcommit(file), 0);
    EXPECT_EQ(std::filesystem::file_size(path), expected.size()) << "a commit gives every byte";
    EXPECT_EQ(_lwrite(file, "end", 3), 3);
    expected += "end";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(FileText(path), expected);
    const auto counters = win16::testing::GetCounters();
    EXPECT_EQ(counters.lwrite, 76 + 300 + 2);
    // The first 520952 bytes round up to 8 system writes, the last one being the commit's partial
    // piece. The 3 bytes of "end" come after the commit and cost one more at the close, 9 in all.
    EXPECT_EQ(counters.systemWrites, static_cast<int>((expected.size() - 3 + 65535) / 65536) + 1);
}

// /dev/full fails every write with "No space left on device": the failure
// of a held piece comes back from the call that gives it to the system,
// and from every write and commit after it, but only once from the close.
TEST_F(Files, AFailedSystemWriteIsReportedByALaterCall) {
    const std::string full(std::strerror(ENOSPC));
    std::string bytes(1000, 'x');
    // Gives the index of the first row whose write failed, or -1 when all were accepted. It stops
    // at the first failure.
    auto writeRows = [&](HFILE file, int rows) {
        int failedAt = -1;
        for (int i = 0; i < rows && failedAt < 0; ++i)
            if (_lwrite(file, bytes.data(), 1000) != 1000) failedAt = i;
        return failedAt;
    };
    {
        SCOPED_TRACE("a piece fills");
        HFILE file = OpenFile("/dev/full", &info, OF_WRITE);
        ASSERT_NE(file, HFILE_ERROR);
        // Drops an error left by an earlier call, so that the one taken below belongs to these
        // writes.
        win16::TakeLastFileError();
        // 65 rows are 65000 bytes and still fit into a piece of 65536. The row with index 65
        // brings the total to 66000, which forces the first system write.
        EXPECT_EQ(writeRows(file, 100), 65) << "the 66th row fills the first piece";
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path, "/dev/full");
        EXPECT_EQ(error->reason, full);
        // One byte would fit into a fresh piece, but a file that has already lost bytes accepts no
        // more.
        EXPECT_EQ(_lwrite(file, "x", 1), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_lcommit(file), HFILE_ERROR) << "the file lacks bytes";
        EXPECT_EQ(_lclose(file), 0) << "the close itself succeeded and the failure was told";
    }
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "at the commit" : "at the close");
        HFILE file = OpenFile("/dev/full", &info, OF_WRITE);
        ASSERT_NE(file, HFILE_ERROR);
        win16::TakeLastFileError();
        // 10 rows are 10000 bytes, less than a piece, so nothing has been given to the system and
        // no error can be known yet.
        EXPECT_EQ(writeRows(file, 10), -1);
        EXPECT_FALSE(win16::TakeLastFileError());
        if (commit) {
            EXPECT_EQ(_lcommit(file), HFILE_ERROR);
            // The commit has already reported the loss, so the close returns 0. Without a commit,
            // the close is the last call that can report it. Either way, the error is still there
            // to be taken afterwards.
            EXPECT_EQ(_lclose(file), 0);
        } else {
            EXPECT_EQ(_lclose(file), HFILE_ERROR);
        }
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, full);
    }
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(Files, ReadingAFileWrittenBeforeAndWritingAReadOnlyOne) {
    std::string path = dir / "both";
    std::ofstream(path) << "0123456789";
    HFILE file = OpenFile(path.c_str(), &info, OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    // Moves the file position to 2, so the read that follows starts at "2". If the two bytes were
    // still held at that point, the read would start at "0".
    EXPECT_EQ(_lwrite(file, "ab", 2), 2);
    // The zeros end the string for EXPECT_STREQ, as only 3 of the 8 bytes are read.
    char read[8] = {};
    EXPECT_EQ(_lread(file, read, 3), 3);
    EXPECT_STREQ(read, "234") << "the write went to the file before the read";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(FileText(path), "ab23456789");

    file = OpenFile(path.c_str(), &info, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(file), 0);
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
    // rfind with position 0 can match only at the start, so this tests for a prefix. The leading
    // dot is what hides the file.
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind(".picture.ham.ham4q-", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The mask can be read only by setting it, so it is put back at once. It applies to the whole
    // process.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(first).permissions()), 0666 & ~mask)
        << "the file gets the permissions of an ordinary new file";
    _lclose(a);
    _lclose(b);
    // A null target discards the temporary file instead of putting it in place.
    EXPECT_EQ(ReplaceWithTempFile(first, nullptr), 0);
    EXPECT_EQ(ReplaceWithTempFile(second, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(first));
    char tooSmall[8];
    EXPECT_EQ(OpenTempFileBeside(target.c_str(), tooSmall, sizeof tooSmall), HFILE_ERROR);
}

// Writes `text` through a temporary file for `target` and puts it in place.
// A temporary file beside `target` holding `text`, closed and not yet in
// place; empty when none could be made.
std::string TempFileWith(const std::string& target, const std::string& text) {
    char temp[PATH_MAX];
    HFILE file = OpenTempFileBeside(target.c_str(), temp, sizeof temp);
    if (file == HFILE_ERROR) return {};
    _lwrite(file, text.data(), static_cast<UINT>(text.size()));
    _lclose(file);
    return temp;
}

// Makes the temporary file and replaces the target in one go; HFILE_ERROR means that either step
// failed. `tempOut` is set before the replacement, so a test can check that the file is gone even
// when the replacement was refused.
HFILE WriteThroughTemp(const std::string& target, const std::string& text, std::string* tempOut = nullptr) {
    const std::string temp = TempFileWith(target, text);
    if (temp.empty()) return HFILE_ERROR;
    if (tempOut) *tempOut = temp;
    return ReplaceWithTempFile(temp.c_str(), target.c_str());
}

TEST_F(Files, ReplacingKeepsPermissionsOwnerAndLinks) {
    std::string target = dir / "private.ham";
    std::ofstream(target) << "old";
    chmod(target.c_str(), 0600);
    // Only root may give a file to another user, so ownership is checked only then. A plain rename
    // would leave root's new file in place of the other user's.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(WriteThroughTemp(target, "new"), 0);
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "a private file stays private";
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u) << "root keeps another user's file theirs";
    }
    EXPECT_EQ(FileText(target), "new");

    std::filesystem::create_directory(dir / "real");
    std::ofstream(dir / "real/picture.ham") << "old";
    // The link's text is relative to the link's own directory.
    std::filesystem::create_symlink("real/picture.ham", dir / "link.ham");
    std::string temp;
    ASSERT_EQ(WriteThroughTemp(dir / "link.ham", "new", &temp), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ham"));
    EXPECT_EQ(FileText(dir / "real/picture.ham"), "new");
    // The temporary file belongs beside the file that the link leads to, not beside the link. The
    // rename then replaces the real file and leaves the link alone.
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), dir.path() / "real");
    EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
}

TEST_F(Files, TargetsThatAreNoRegularFileAreRefusedWithTheReason) {
    std::filesystem::create_directory(dir / "folder.ham");
    ASSERT_EQ(mkfifo((dir / "pipe.ham").c_str(), 0600), 0);
    win16::TakeLastFileError();
    for (const auto& [name, reason] :
         {std::pair{"folder.ham", "is a directory"}, std::pair{"pipe.ham", "not a regular file"},
          std::pair{"missing/x.ham", "No such file or directory"}}) {
        char temp[PATH_MAX];
        // The refusal comes before any content is written, and the error names the target as the
        // caller gave it.
        EXPECT_EQ(OpenTempFileBeside((dir / name).c_str(), temp, sizeof temp), HFILE_ERROR) << name;
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->path, dir / name);
        EXPECT_EQ(error->reason, reason);
    }
    EXPECT_EQ(win16::testing::LiveFiles(), 0u);
}

TEST_F(Files, ReplacesOnlyWhatWasThereWhenTheTempFileWasMade) {
    struct Case {
        const char* name;
        bool existedBefore;  // a file at the target when the temp file is made
        const char* reason;
    } cases[] = {{"new name taken meanwhile", false, "another file took the name while the picture was written"},
                 {"old file swapped", true, "the file was replaced or removed while the picture was written"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir / "race.ham";
        // The first case leaves a file here, which would make the target exist from the start in
        // the next one.
        std::filesystem::remove(target);
        if (c.existedBefore) std::ofstream(target) << "first";
        char temp[PATH_MAX];
        HFILE file = OpenTempFileBeside(target.c_str(), temp, sizeof temp);
        ASSERT_NE(file, HFILE_ERROR);
        _lwrite(file, "ours", 4);
        _lclose(file);
        // The old file is kept elsewhere, so its inode is not reused.
        if (c.existedBefore) std::filesystem::rename(target, dir / "kept");
        // Without an old file this takes a name that was free when the temporary file was made.
        // With one, it is a different file under the same name.
        std::ofstream(target) << "theirs";
        EXPECT_EQ(ReplaceWithTempFile(temp, target.c_str()), HFILE_ERROR);
        EXPECT_EQ(FileText(target), "theirs");
        // A refused replacement also removes the temporary file, so the caller has nothing to
        // clean up.
        EXPECT_FALSE(std::filesystem::exists(temp));
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, c.reason);
    }
}

// The file found at the target goes away and a new one, made at once in
// the same directory, would get its inode number (ext4 hands a freed one
// to the next new file): that file must not pass for the one found.
TEST_F(Files, ANewFileOnTheFoundFilesInodeIsNotReplaced) {
    const std::string target = dir / "t.ham";
    std::ofstream(target) << "ORIGINAL";
    struct stat original;
    // Device and inode number together identify a file, and are kept to recognise a later file
    // that gets the same pair.
    ASSERT_EQ(stat(target.c_str(), &original), 0);
    const std::string ours = TempFileWith(target, "ours");
    ASSERT_FALSE(ours.empty());
    std::ofstream(dir / "n1") << "first save";
    // The rename takes the last name from the original file. Its inode becomes free for reuse
    // unless something still holds the file open.
    std::filesystem::rename(dir / "n1", target);
    std::string newest;
    bool reused = false;
    // Creates files until one gets the original's inode or 2000 have been made. `newest` then
    // names the last one made, which is the one with the reused inode if that happened.
    for (int i = 0; i < 2000 && !reused; ++i) {
        newest = dir / ("c" + std::to_string(i));
        std::ofstream(newest) << "newest " << i;
        struct stat made;
        ASSERT_EQ(stat(newest.c_str(), &made), 0);
        reused = made.st_dev == original.st_dev && made.st_ino == original.st_ino;
    }
    EXPECT_FALSE(reused) << "the found file's inode was handed to " << newest;
    const std::string newestText = FileText(newest);
    // Puts the likeliest lookalike at the target. The refusal must hold whether or not the inode
    // was reused.
    std::filesystem::rename(newest, target);
    EXPECT_EQ(ReplaceWithTempFile(ours.c_str(), target.c_str()), HFILE_ERROR);
    EXPECT_EQ(FileText(target), newestText);
    EXPECT_FALSE(std::filesystem::exists(ours));
    auto error = win16::TakeLastFileError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason, "the file was replaced or removed while the picture was written");
}

// The same file, written or changed in place while the picture was
// written: what was written meanwhile is kept.
TEST_F(Files, AFileChangedInPlaceMeanwhileIsNotReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"appended to", [](const std::string& path) { std::ofstream(path, std::ios::app) << " and more"; }},
        {"rewritten, same size",
         [](const std::string& path) {
             // Truncates and rewrites the same inode with the same 5 bytes of length, so neither
             // inode nor size shows the change.
             std::ofstream(path) << "FOUND";
             // Access and modification times are set far into the past, so a check for a newer
             // modification time would miss the rewrite. The inode's change time can't be set this
             // way and still moves forward.
             const timespec earlier[2] = {{1000000, 0}, {1000000, 0}};
             utimensat(AT_FDCWD, path.c_str(), earlier, 0);
         }},
        {"permissions changed", [](const std::string& path) { chmod(path.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir / "in-place.ham";
        std::ofstream(target) << "found";
        // Fixes the starting mode whatever the umask is, so that 0600 in the last case is a real
        // change.
        chmod(target.c_str(), 0644);
        const std::string ours = TempFileWith(target, "ours");
        ASSERT_FALSE(ours.empty());
        // Past the clock's tick, so that the change has a time of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(target);
        // Read after the change, because the refusal must leave exactly this content, including
        // what was appended.
        const std::string changed = FileText(target);
        EXPECT_EQ(ReplaceWithTempFile(ours.c_str(), target.c_str()), HFILE_ERROR);
        EXPECT_EQ(FileText(target), changed);
        EXPECT_FALSE(std::filesystem::exists(ours));
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, "the file was changed while the picture was written");
    }
}

// Ten writers (processes, as ten exports are) found one file.  The first
// replaces it; a new file made then on the freed inode is put at the
// target; the nine others, let go at once, must all refuse and leave
// that newest file.
TEST_F(Files, OfTenWritersThatFoundOneFileOnlyTheFirstReplacesIt) {
    constexpr int kWriters = 10;
    const std::string target = dir / "t.ham";
    std::ofstream(target) << "old";
    struct stat original;
    ASSERT_EQ(stat(target.c_str(), &original), 0);
    // All writers share these two pipes, which don't tell who wrote a byte. Each writer has a `go`
    // pipe of its own, so they can be let go one at a time.
    int ready[2], results[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(results), 0);
    int go[kWriters][2];
    pid_t writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_EQ(pipe(go[w]), 0);
        writers[w] = fork();
        // The child must leave through _exit: returning would run the rest of the test and the
        // fixture's cleanup a second time.
        if (writers[w] == 0) {
            const std::string temp = TempFileWith(target, "writer " + std::to_string(w));
            char byte = temp.empty() ? 'e' : 'r';
            // Reports 'r' once the temporary file exists, then sleeps until its `go` byte arrives.
            // By then this writer has noted the old file as the one found.
            if (write(ready[1], &byte, 1) != 1 || read(go[w][0], &byte, 1) != 1 || temp.empty()) _exit(3);
            byte = ReplaceWithTempFile(temp.c_str(), target.c_str()) == 0 ? 'y' : 'n';
            _exit(write(results[1], &byte, 1) == 1 ? 0 : 3);
        }
    }
    // Waits for all ten before any is let go. A writer that looked later would find the first
    // writer's file and could rightly replace it.
    for (int w = 0; w < kWriters; ++w) {
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'r') << "a writer made no temporary file";
    }
    char byte = 'g', result = 0;
    ASSERT_EQ(write(go[0][1], &byte, 1), 1);
    // Nobody else has been let go, so this answer can only be from writer 0.
    ASSERT_EQ(read(results[0], &result, 1), 1);
    EXPECT_EQ(result, 'y') << "the first writer refused";
    bool reused = false;
    std::string newest;
    // Writer 0's rename has taken the old file's name away, so new files are made in the hope of
    // getting its inode, and the last one goes to the target.
    for (int i = 0; i < 2000 && !reused; ++i) {
        newest = dir / ("c" + std::to_string(i));
        std::ofstream(newest) << "newest " << i;
        struct stat made;
        ASSERT_EQ(stat(newest.c_str(), &made), 0);
        reused = made.st_dev == original.st_dev && made.st_ino == original.st_ino;
    }
    const std::string newestText = FileText(newest);
    std::filesystem::rename(newest, target);
    for (int w = 1; w < kWriters; ++w) ASSERT_EQ(write(go[w][1], &byte, 1), 1);
    int replaced = 0;
    for (int w = 1; w < kWriters; ++w) {
        ASSERT_EQ(read(results[0], &result, 1), 1);
        // Adds 1 for each 'y'; the nine late writers must leave this at 0.
        replaced += result == 'y';
    }
    for (pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        // Exit code 0 means only that the answer was delivered; a refusal exits with 0 as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int fd : {ready[0], ready[1], results[0], results[1]}) close(fd);
    for (auto& pair : go)
        for (int fd : pair) close(fd);
    EXPECT_EQ(replaced, 0) << "writers that found the old file replaced the newest"
                           << (reused ? ", made on the old file's inode" : "");
    EXPECT_EQ(FileText(target), newestText);
    // The nine refusals must have removed their temporary files, and the first writer's was
    // renamed away.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".ham4q-"), std::string::npos) << entry.path();
}

// The target's directory moved or swapped for another while the picture
// was written: nothing is put in place, and the temporary file goes from
// the directory it was made in, wherever that is now.
TEST_F(Files, AMovedDirectoryKeepsNoTemporaryFile) {
    struct Case {
        const char* name;
        bool existed;
        bool swapped;  // a new directory of the same name, with a t.ham
    } cases[] = {
        {"moved, file there", true, false}, {"moved, new file", false, false}, {"swapped for another", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs both names free, since the rename below makes "moved" and the swapped
        // case makes "d" again.
        std::filesystem::remove_all(dir / "d");
        std::filesystem::remove_all(dir / "moved");
        std::filesystem::create_directory(dir / "d");
        const std::string target = dir / "d/t.ham";
        if (c.existed) std::ofstream(target) << "old";
        const std::string ours = TempFileWith(target, "ours");
        ASSERT_FALSE(ours.empty());
        // The temporary file moves along with its directory, so the path in `ours` no longer leads
        // to it.
        std::filesystem::rename(dir / "d", dir / "moved");
        if (c.swapped) {
            std::filesystem::create_directory(dir / "d");
            // The target's path works again but leads into a different directory. Looking the path
            // up afresh would hit this file.
            std::ofstream(target) << "another";
        }
        EXPECT_EQ(ReplaceWithTempFile(ours.c_str(), target.c_str()), HFILE_ERROR);
        auto error = win16::TakeLastFileError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, "the folder was moved or replaced while the picture was written");
        for (const char* folder : {"d", "moved"}) {
            // "d" exists only in the swapped case; in the other two, only "moved" is there to
            // search.
            if (!std::filesystem::exists(dir / folder)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(dir / folder))
                EXPECT_EQ(entry.path().filename().string().find(".ham4q-"), std::string::npos) << entry.path();
        }
        if (c.existed) {
            EXPECT_EQ(FileText(dir / "moved/t.ham"), "old");
        }
        if (c.swapped) {
            EXPECT_EQ(FileText(target), "another");
        }
        EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
    }
}

// A file that may be written but whose directory may not: replacing it
// whole needs a new file beside it, and the reason says so.
TEST_F(Files, AReadOnlyDirectoryIsNamedAsTheReason) {
    std::filesystem::create_directory(dir / "locked");
    const std::string target = dir / "locked/t.ham";
    std::ofstream(target) << "old";
    // Anyone may write the file itself, which leaves the directory's mode as the only obstacle.
    chmod(target.c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    chmod(dir.path().c_str(), 0755);  // the other user passes through
    // Root may write anywhere: the attempt is made as another user.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. A test that isn't run as root keeps its own user, whom the directory's mode already
        // stops.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        win16::TakeLastFileError();
        char temp[PATH_MAX];
        if (OpenTempFileBeside(target.c_str(), temp, sizeof temp) != HFILE_ERROR) _exit(4);
        auto error = win16::TakeLastFileError();
        _exit(error && error->reason == "cannot replace safely: the directory is not writable" ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Removing the file later needs write permission on its directory. This comes before the
    // ASSERT so that it also happens when the child failed.
    chmod((dir / "locked").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no other user; 4: a file was made; 5: another reason";
    EXPECT_EQ(FileText(target), "old");
}

TEST_F(Files, InjectedReplaceFailureAndDiscardRemoveTheTempFile) {
    std::string target = dir / "t.ham";
    std::ofstream(target) << "old";
    win16::testing::Faults faults;
    // Makes the first replacement fail. The discard further down uses the same function with a
    // null target and must succeed.
    faults.failReplace = 1;
    win16::testing::SetFaults(faults);
    std::string temp;
    EXPECT_EQ(WriteThroughTemp(target, "new", &temp), HFILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(temp));
    char discarded[PATH_MAX];
    HFILE file = OpenTempFileBeside(target.c_str(), discarded, sizeof discarded);
    _lclose(file);
    EXPECT_EQ(ReplaceWithTempFile(discarded, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(discarded));
    EXPECT_EQ(FileText(target), "old");
    EXPECT_EQ(win16::testing::LiveTempFiles(), 0u);
}

TEST_F(Files, TempNamesFitTheNameLimitForTheLongestTargetName) {
    for (std::size_t length : {200u, 247u, 248u, 255u}) {
        // The 4 characters of ".ham" are part of `length`. A temporary name adds a dot, ".ham4q-"
        // and 6 characters, 14 in all: 200 becomes 214 and fits, but 247 would become 261, over
        // the limit of 255, so long names have to be shortened.
        std::string name = std::string(length - 4, 'n') + ".ham";
        std::string temp;
        ASSERT_EQ(WriteThroughTemp(dir / name, "x", &temp), 0) << length;
        EXPECT_LE(std::filesystem::path(temp).filename().string().size(), 255u);
        EXPECT_EQ(FileText(dir / name), "x");
    }
}

TEST_F(Files, StaleTempFilesGoUnlessTheirWriterStillHoldsThem) {
    std::string target = dir / "pic.ham";
    std::ofstream(dir / ".pic.ham.ham4q-AbC123") << "left by a killed export";
    std::ofstream(dir / ".pic.ham.ham4q-LIVE01") << "a running export's";
    std::ofstream(dir / ".other.ham.ham4q-AbC123") << "another target's";
    int live = open((dir / ".pic.ham.ham4q-LIVE01").c_str(), O_RDONLY);
    // A flock belongs to the open file, not to the process, so this lock stands in for another
    // running export even though the sweep runs in the same process.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    // Making the temporary file and replacing the target includes the sweep. Its outcome depends
    // on both the name and the lock: of the two files for this target, only the unlocked one goes.
    ASSERT_EQ(WriteThroughTemp(target, "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / ".pic.ham.ham4q-AbC123"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".pic.ham.ham4q-LIVE01"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".other.ham.ham4q-AbC123"));
    close(live);
}

// Other tools keep files beside a target under names much like ours
// (rsync's ".NAME.XXXXXX", an editor's ".NAME.backup"): the sweep leaves
// every one of them and removes only a stale file of ours.
TEST_F(Files, TheSweepLeavesOtherToolsFilesBesideTheTarget) {
    const std::string target = dir / "photo.ham";
    // Each name misses the pattern in one way: no ".ham4q-" at all (the first two), 3 characters
    // after it, a dot among the 6, 7 characters, or no leading dot.
    const char* others[] = {".photo.ham.backup",       ".photo.ham.abcdef",        ".photo.ham.ham4q-abc",
                            ".photo.ham.ham4q-ab.d12", ".photo.ham.ham4q-abcdefg", "photo.ham.ham4q-abcdef"};
    for (const char* name : others) std::ofstream(dir / name) << "the user's";
    // This one fits the pattern, with 6 letters and digits. Its removal shows that the sweep did
    // run and that the others weren't spared by chance.
    std::ofstream(dir / ".photo.ham.ham4q-Xy12Z9") << "left by a killed export";
    ASSERT_EQ(WriteThroughTemp(target, "x"), 0);
    for (const char* name : others) EXPECT_EQ(FileText(dir / name), "the user's") << name;
    EXPECT_FALSE(std::filesystem::exists(dir / ".photo.ham.ham4q-Xy12Z9"));
    EXPECT_EQ(FileText(target), "x");
}

// Two writers (two processes, as two exports are) found the same file at
// the target.  The second to put its file in place comes while the first
// is between its look at the target and its rename: it must wait for that
// rename and then refuse, so that one file never has two successful
// writers.
TEST_F(Files, OfTwoWritersThatFoundOneFileOnlyOneReplacesIt) {
    const std::string target = dir / "t.ham";
    std::ofstream(target) << "old";
    const std::string ours = TempFileWith(target, "ours");
    ASSERT_FALSE(ours.empty());

    int paused[2], resume[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(resume), 0);
    pid_t other = fork();
    if (other == 0) {
        // Set after the fork, so the hook exists only in the child and the parent's own
        // replacement doesn't pause. It reports that the rename is next, then sleeps until the
        // parent answers.
        win16::testing::SetPauseBeforeRename([&] {
            char byte = 'p';
            if (write(paused[1], &byte, 1) != 1 || read(resume[0], &byte, 1) != 1) _exit(3);
        });
        // The target still holds "old" when the child looks, so both processes have found the same
        // file.
        const bool placed = WriteThroughTemp(target, "theirs") == 0;
        _exit(placed ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(paused[0], &byte, 1), 1) << "the other writer never reached its rename";
    // Runs on a thread of its own, because the call is expected to block until this thread lets
    // the child go on.
    auto replace = std::async(std::launch::async, [&] { return ReplaceWithTempFile(ours.c_str(), target.c_str()); });
    // Without the directory held, this replacement is through long before.
    replace.wait_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(resume[1], &byte, 1), 1);
    // Collected only after the child was resumed; asking for it earlier would wait for a lock that
    // the paused child can't release.
    const HFILE oursPlaced = replace.get();
    int status = 0;
    waitpid(other, &status, 0);
    for (int fd : {paused[0], paused[1], resume[0], resume[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first writer to get past its look at the target";
    EXPECT_EQ(oursPlaced, HFILE_ERROR) << "a second success for the same file";
    EXPECT_EQ(FileText(target), "theirs");
    EXPECT_FALSE(std::filesystem::exists(ours));
    // The failure happened on the async thread and is taken on this one, so the last error has to
    // be visible across threads.
    auto error = win16::TakeLastFileError();
    ASSERT_TRUE(error);
    EXPECT_NE(error->reason.find("replaced"), std::string::npos) << error->reason;
}

// The command's signal handlers do not restart calls.  A signal that comes
// while the replacement waits for the directory (held by another writer
// between its look at the target and its rename) must not let it go on
// without the lock.
TEST_F(Files, ASignalWhileWaitingForTheDirectoryKeepsTheWait) {
    const std::string target = dir / "t.ham";
    std::ofstream(target) << "old";
    const std::string ours = TempFileWith(target, "ours");
    ASSERT_FALSE(ours.empty());

    struct sigaction interrupting = {}, before = {};
    // An empty handler, not SIG_IGN: an ignored signal wouldn't interrupt a blocked call. Since
    // sa_flags is zero, SA_RESTART is off and flock returns with EINTR.
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &before), 0);
    // A separate open of the directory, whose lock shuts out the replacement as another writer's
    // would.
    const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::atomic<pid_t> writer{0};
    std::atomic<bool> done{false};
    // Not atomic, so it is read only after the join.
    HFILE placed = HFILE_ERROR;
    std::thread replace([&] {
        // The kernel's thread id, which is what the entries under /proc/self/task are named by.
        writer = static_cast<pid_t>(syscall(SYS_gettid));
        placed = ReplaceWithTempFile(ours.c_str(), target.c_str());
        done = true;
    });
    // Until the writer sleeps in flock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    while (!waiting && !done && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (writer == 0) continue;
        std::ifstream syscallNow("/proc/self/task/" + std::to_string(writer.load()) + "/syscall");
        long number = -1;
        // The file starts with the number of the call a thread is blocked in. For a running thread
        // it holds a word instead, so the extraction fails and the loop goes on.
        waiting = (syscallNow >> number) && number == SYS_flock;
    }
    EXPECT_TRUE(waiting) << "the writer never waited for the directory";
    // Sent to that one thread; a signal to the whole process could be handled by a different one
    // and leave the wait undisturbed.
    pthread_kill(replace.native_handle(), SIGUSR1);
    // Time for a replacement that had given up its wait to finish and show itself through `done`.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "the signal let the replacement go on without the lock";
    EXPECT_EQ(FileText(target), "old");

    flock(held, LOCK_UN);
    close(held);
    // The old handler comes back only after this, as the default action of SIGUSR1 would end the
    // process.
    replace.join();
    sigaction(SIGUSR1, &before, nullptr);
    EXPECT_NE(placed, HFILE_ERROR);
    EXPECT_EQ(FileText(target), "ours");
}

TEST_F(Files, HandleZeroIsNeverGivenOut) {
    int savedInput = dup(0);
    // The system gives out the lowest free descriptor, so the next open would get 0. If the first
    // call keeps clear of it, 0 is still free and tests the second call as well.
    close(0);
    HFILE file = OpenFile((dir / "f").c_str(), &info, OF_CREATE | OF_WRITE);
    char temp[PATH_MAX];
    HFILE beside = OpenTempFileBeside((dir / "g").c_str(), temp, sizeof temp);
    // Standard input is restored before anything is checked, so a failing check can't leave the
    // later tests without it.
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_GT(file, 0);
    EXPECT_GT(beside, 0);
    _lclose(file);
    _lclose(beside);
    ReplaceWithTempFile(temp, nullptr);
}

}  // namespace
