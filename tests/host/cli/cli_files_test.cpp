// The files an export writes and replaces: refused names, inputs that
// are never outputs, replaced files' permissions and links, exports that
// race for one file, and a full disk or memory that keeps the old file.
#include "cli_test.h"

namespace {

using namespace cli_testing;

TEST_F(Cli, AnExistingTargetSurvivesARefusedOverwrite) {
    WritePicture("pic.png", 320, 200);
    Spit(dir / "pic.ham", "an earlier file");
    CommandResult run = Ham4q({"export", "pic.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("exists; --yes replaces it"), std::string::npos) << run.err;
    EXPECT_EQ(FileText(dir / "pic.ham"), "an earlier file");
    EXPECT_EQ(Others({"pic.png", "pic.ham"}), std::vector<std::string>{});

    run = Ham4q({"export", "pic.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::file_size(dir / "pic.ham"), 168u + 240u * 200u);
}

TEST_F(CliFiles, OutputNamesAndTheirRefusals) {
    WritePicture("p.png", 32, 16);
    WritePicture("trip.day1.png", 32, 16);
    WritePicture("trip.day2.png", 32, 16);
    fs::copy_file(dir / "p.png", dir / "p.bmp");
    fs::copy_file(dir / "p.png", dir / "-dash.png");
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "folder");
    const std::string longName = std::string(251, 'n') + ".ham";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in standard error
        std::vector<std::string> written;
    } cases[] = {
        {{"trip.day1.png", "trip.day2.png", "--yes"}, 0, "2 of 2", {"trip.day1.ham", "trip.day2.ham"}},
        {{"p.png", "-o", "out.bmp"}, 0, "-> " + (dir / "out.HAM"), {"out.HAM"}},
        {{"p.png", "-o", "sub\\x.ham"}, 0, "", {"sub/x.ham"}},
        {{"p.png", "--output=eq.ham", "--no-interlace"}, 0, "", {"eq.ham"}},
        {{"--", "-dash.png"}, 0, "", {"-dash.ham"}},
        {{"p.png", "-o", longName}, 0, "", {longName}},
        {{"p.png", "-o", ""}, 2, "-o needs a file name", {}},
        {{"p.png", "-o", "a*.ham", "--quiet"}, 2, "pattern", {}},
        {{"p.png", "-o", "b?.ham", "--quiet"}, 2, "pattern", {}},
        {{"p.png", "-o", "nodir/x.ham", "--quiet"}, 2, "nodir/x.ham: No such file or directory", {}},
        {{"p.png", "-o", "folder", "--quiet"}, 2, "folder: is a directory", {}},
        {{"p.png", "p.bmp", "--jobs", "2", "--yes"}, 2, "p.png and p.bmp would both write " + (dir / "p.ham"), {}},
        {{"p.png", "p.bmp", "--yes"}, 2, "would both write", {}},
        {{"-"}, 2, "needs -o", {}},
        {{"p.png", "--yes=1"}, 2, "takes no value", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(Spelled(args));
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        for (const auto& name : c.written) {
            EXPECT_TRUE(IsHam(dir / name, 32, 16)) << name << ": " << run.err;
            fs::remove(dir / name);
        }
        EXPECT_EQ(Others({"p.png", "p.bmp", "-dash.png", "trip.day1.png", "trip.day2.png", "sub", "folder"}),
                  std::vector<std::string>{})
            << c.args[0];
    }
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// An export never writes over a picture it reads, however the output
// reaches it; nothing is exported and every input stays as it was.
TEST_F(CliFiles, AnInputIsNeverAnOutput) {
    WritePicture("p.png", 32, 16);
    fs::copy_file(dir / "p.png", dir / "pic.ham");  // a PNG that happens to be named .ham
    fs::create_symlink("p.png", dir / "link.ham");
    fs::create_hard_link(dir / "p.png", dir / "hard.ham");
    const std::string picture = FileText(dir / "p.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"pic.ham", "--yes"}, (dir / "pic.ham") + ": is the picture being read (pic.ham)"},
        {{"p.png", "-o", "link.ham", "--yes"}, "link.ham: is the picture being read (p.png)"},
        {{"p.png", "-o", "hard.ham", "--yes"}, "hard.ham: is the picture being read (p.png)"},
        {{"p.png", "-o", "hard.bmp", "--yes"}, "hard.HAM: is the picture being read (p.png)"},
        {{"p.png", "pic.ham", "--jobs", "2", "--yes"}, "is the picture being read (pic.ham)"},
    };
    fs::create_hard_link(dir / "p.png", dir / "hard.HAM");
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(Spelled(args));
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, 2) << c.args[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message + "; give another -o; nothing was exported"), std::string::npos) << run.err;
        for (const char* name : {"p.png", "pic.ham", "link.ham", "hard.ham", "hard.HAM"})
            EXPECT_EQ(FileText(dir / name), picture) << name;
        EXPECT_EQ(Others({"p.png", "pic.ham", "link.ham", "hard.ham", "hard.HAM"}), std::vector<std::string>{});
    }
    CommandResult run = Ham4q({"export", "p.png", "-o", "-"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("-o -: standard output is not supported"), std::string::npos) << run.err;
    // The same name given with another extension: the module writes p.HAM,
    // and the message says so rather than inviting --yes to replace p.png.
    run = Ham4q({"export", "p.png", "-o", "p.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("p.png exists; --yes writes " + (dir / "p.HAM") + " instead and leaves " + (dir / "p.png") +
                           " as it is"),
              std::string::npos)
        << run.err;
    run = Ham4q({"export", "p.png", "-o", "p.png", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileText(dir / "p.png"), picture);
    EXPECT_TRUE(IsHam(dir / "p.HAM", 32, 16));
}

TEST_F(CliFiles, LongInputPathsClosedInputAndPictureOnStandardInput) {
    fs::path deep = dir.path();
    for (int i = 0; i < 3; ++i) deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    fs::path input = deep / "p.png";
    fs::copy_file(WritePicture("p.png", 32, 16), input);
    ASSERT_GT(input.string().size(), 255u);
    CommandResult run = Ham4q({"export", input.string(), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsHam(deep / "p.ham", 32, 16)) << "the output goes beside the input";
    EXPECT_FALSE(fs::exists(dir / "p.ham"));

    run = ShellIn("$HAM4Q export p.png -o closed.ham --quiet <&-");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsHam(dir / "closed.ham", 32, 16)) << "standard input closed: " << run.err;

    run = ShellIn("$HAM4Q export - -o piped.ham --quiet < p.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileText(dir / "piped.ham"), FileText(dir / "closed.ham"));

    fs::create_directory(dir / "gone");
    run = ShellIn("cd gone && rmdir ../gone && $HAM4Q export " + (dir / "p.png") + " -o rel.ham");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("current directory"), std::string::npos) << run.err;
}

TEST_F(CliFiles, ReplacingKeepsPermissionsLinksAndRefusesOddTargets) {
    WritePicture("p.png", 32, 16);
    Spit(dir / "private.ham", "old");
    fs::permissions(dir / "private.ham", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Ham4q({"export", "p.png", "-o", "private.ham", "--yes", "--quiet"}).status, 0);
    EXPECT_TRUE(IsHam(dir / "private.ham", 32, 16));
    EXPECT_EQ(fs::status(dir / "private.ham").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(dir / "real");
    Spit(dir / "real/target.ham", "old");
    fs::create_symlink("real/target.ham", dir / "link.ham");
    CommandResult run = Ham4q({"export", "p.png", "-o", "link.ham", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.ham"));
    EXPECT_TRUE(IsHam(dir / "real/target.ham", 32, 16));

    ASSERT_EQ(mkfifo((dir / "pipe.ham").c_str(), 0600), 0);
    run = Ham4q({"export", "p.png", "-o", "pipe.ham", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("pipe.ham: not a regular file"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.ham"));
    EXPECT_EQ(Others({"p.png", "private.ham", "real", "link.ham", "pipe.ham"}), std::vector<std::string>{});
}

// Files that other tools keep beside a target are the user's: an export
// or a preview that replaces the target leaves them alone.
TEST_F(CliFiles, FilesBesideTheTargetThatAreNotOursStay) {
    WritePicture("photo.png", 32, 16);
    Spit(dir / "photo.ham", "old");
    Spit(dir / "preview.png", "old");
    const char* others[] = {".photo.ham.backup", ".photo.ham.abcdef", ".preview.png.backup", ".preview.png.Q1w2E3"};
    for (const char* name : others) Spit(dir / name, "data");
    CommandResult run = Ham4q({"export", "photo.png", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Ham4q({"view", "photo.ham", "-o", "preview.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : others) EXPECT_EQ(FileText(dir / name), "data") << name;
}

// The temporary files of exports to `target` that exist now.
int TempFilesOf(const fs::path& directory, const std::string& target) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind("." + target + ".ham4q-", 0) == 0) ++count;
    return count;
}

// Two exports of different pictures onto one existing file, started
// together.  When both had their temporary files at once, both found the
// old file: one replaces it, the other finds it changed and stops; never
// two successes with one picture lost.  The moments are a race; the
// deterministic case is in the platform layer's tests.
TEST_F(CliFiles, TwoExportsOntoOneFileNeverBothSucceed) {
    WritePicture("a.png", 700, 700);
    WritePicture("b.png", 700, 560);
    ASSERT_EQ(Ham4q({"export", "a.png", "b.png", "--quiet"}).status, 0);
    const std::string first = FileText(dir / "a.ham"), second = FileText(dir / "b.ham");
    int contended = 0;
    for (int run = 0; run < 10; ++run) {
        Spit(dir / "t.ham", "old");
        RunningCommand a({kHam4q, "export", "a.png", "-o", "t.ham", "--yes", "--quiet"}, dir.path().string());
        RunningCommand b({kHam4q, "export", "b.png", "-o", "t.ham", "--yes", "--quiet"}, dir.path().string());
        bool together = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!together && std::chrono::steady_clock::now() < until && !(a.EndsWithin({}) && b.EndsWithin({})))
            together = TempFilesOf(dir.path(), "t.ham") == 2;
        CommandResult ra = a.Wait(), rb = b.Wait();
        const std::string target = FileText(dir / "t.ham");
        EXPECT_TRUE(target == first || target == second) << "run " << run;
        if (!together) continue;
        ++contended;
        EXPECT_FALSE(ra.status == 0 && rb.status == 0) << "run " << run << ": both exports reported success";
        EXPECT_EQ(target, ra.status == 0 ? first : second) << "run " << run;
        for (const CommandResult* r : {&ra, &rb})
            if (r->status != 0) {
                EXPECT_EQ(r->status, 1) << r->err;
                EXPECT_NE(r->err.find("t.ham: the file was replaced or removed while the picture was written"),
                          std::string::npos)
                    << r->err;
            }
        EXPECT_EQ(Others({"a.png", "b.png", "a.ham", "b.ham", "t.ham"}), std::vector<std::string>{});
        if (HasFailure()) break;
    }
    RecordProperty("contended", contended);
}

// SIGKILL leaves no chance to clean up: the target must still be the old
// file or the whole new one, and the next export removes what was left.
TEST_F(CliFiles, KilledExportsLeaveTheOldOrTheNewFileNeverAPartOne) {
    WritePicture("big.png", 3000, 3000);
    ASSERT_EQ(Ham4q({"export", "big.png", "-o", "whole.ham", "--quiet"}).status, 0);
    const std::string complete = FileText(dir / "whole.ham");
    struct Point {
        const char* name;
        std::chrono::milliseconds afterTempFile;  // negative: before it exists
    } points[] = {{"census", std::chrono::milliseconds(-1)},
                  {"encoding", std::chrono::milliseconds(0)},
                  {"near the end", std::chrono::milliseconds(250)}};
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        Spit(dir / "big.ham", "keep me");
        RunningCommand command({kHam4q, "export", "big.png", "--yes", "--quiet"}, dir.path().string());
        if (point.afterTempFile.count() < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            ASSERT_TRUE(AwaitTempFile(dir.path(), "big.ham"));
            std::this_thread::sleep_for(point.afterTempFile);
        }
        command.Signal(SIGKILL);
        command.Wait();
        const std::string target = FileText(dir / "big.ham");
        EXPECT_TRUE(target == "keep me" || target == complete) << target.size() << " bytes";
        CommandResult next = Ham4q({"export", "big.png", "--yes", "--quiet"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(FileText(dir / "big.ham"), complete);
        EXPECT_EQ(Others({"big.png", "big.ham", "whole.ham"}), std::vector<std::string>{})
            << "the killed export's temporary file is removed by the next one";
    }
}

TEST_F(Cli, AFileSizeLimitIsAWriteErrorThatKeepsTheOldFile) {
    WritePicture("pic.png", 320, 200);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);
    const std::string old = "the user's old file";
    Spit(dir / "old.ham", old);
    Spit(dir / "old.png", old);
    struct Case {
        std::string arguments, target;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"export pic.png -o old.ham --yes --quiet",
         "old.ham",
         {"Disk error. Cannot continue.", "old.ham: " + std::string(std::strerror(EFBIG))}},
        {"view pic.ham -o old.png --yes", "old.png", {std::strerror(EFBIG), "old.png: cannot write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // 4 KB: the header fits, the picture does not.
        CommandResult run =
            RunCommand({"/bin/sh", "-c", "ulimit -f 8; exec " + kHam4q + " " + c.arguments}, dir.path().string());
        EXPECT_EQ(run.status, 1) << run.err;
        for (const auto& message : c.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // The system's reason comes before the module's "Disk error".
        EXPECT_LT(run.err.find(c.messages.back()), run.err.find(c.messages.front())) << run.err;
        EXPECT_EQ(FileText(dir / c.target), old);
        EXPECT_TRUE(Others({"pic.png", "pic.ham", "old.ham", "old.png"}).empty());
    }
}

// Memory that runs out anywhere in an export (the reader's blocks, the
// module's buffers, the quality encoder and its worker threads) ends it
// with status 4 and a message; the old target stays as it was and no
// temporary file is left.  The caps on the address space start where the
// program can just be started and grow from there.
TEST_F(Cli, RunningOutOfMemoryIsStatusFourAndKeepsTheOldFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own allocations fail first under an address-space cap";
#endif
    auto writePpm = [&](const std::string& name, int width, int height) {
        const auto picture = TestPicture(width, height);
        Spit(dir / name, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
                             std::string(picture.pixels.begin(), picture.pixels.end()));
    };
    writePpm("big.ppm", 2000, 1500);
    writePpm("mid.ppm", 640, 400);
    auto underCap = [&](long kilobytes, const std::string& arguments) {
        return UnderAddressCap(dir.path(), kilobytes, arguments);
    };
    const long least = LeastStartingCap(dir.path());
    ASSERT_GT(least, 0) << "the command does not start under any cap";
    const std::string old = "the user's old file";
    const std::string cases[] = {
        "export big.ppm -o old.ham --yes --quiet",
        "export mid.ppm -o old.ham --yes --quiet --encoder good --threads 8",
        "export mid.ppm -o old.ham --yes --quiet --encoder good --ham8 --dither ordered --compress --threads 3",
    };
    for (const std::string& arguments : cases) {
        int outOfMemory = 0, done = 0;
        for (const long extra : {0, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000}) {
            SCOPED_TRACE(arguments + " under " + std::to_string(least + extra) + " KB");
            Spit(dir / "old.ham", old);
            const CommandResult run = underCap(least + extra, arguments);
            EXPECT_TRUE(run.status == 0 || run.status == 4) << run.status << " " << run.err;
            if (run.status == 4) {
                ++outOfMemory;
                EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << run.err;
                EXPECT_EQ(FileText(dir / "old.ham"), old);
            }
            done += run.status == 0 ? 1 : 0;
            EXPECT_TRUE(Others({"big.ppm", "mid.ppm", "old.ham"}).empty());
        }
        EXPECT_GT(outOfMemory, 0) << arguments;
        EXPECT_GT(done, 0) << arguments;
    }
}

// A new file gets what the umask leaves of 0666, a replaced one keeps its
// own mode whatever the umask.
TEST_F(CliFiles, ModesFollowTheUmaskOnlyForNewFiles) {
    WritePicture("p.png", 32, 16);
    struct Case {
        const char* what;
        mode_t umask;
        std::optional<mode_t> earlier;  // the replaced file's mode, or none
        mode_t expected;
    };
    const Case cases[] = {
        {"new file, umask 0", 0, std::nullopt, 0666},   {"new file, umask 027", 027, std::nullopt, 0640},
        {"replaced 0666 file, umask 0", 0, 0666, 0666}, {"replaced 0666 file, umask 027", 027, 0666, 0666},
        {"replaced 0604 file, umask 0", 0, 0604, 0604},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "out.ham");
        if (c.earlier) {
            Spit(dir / "out.ham", "old");
            ASSERT_EQ(chmod((dir / "out.ham").c_str(), *c.earlier), 0);
        }
        const mode_t saved = umask(c.umask);
        const CommandResult run = Ham4q({"export", "p.png", "-o", "out.ham", "--yes", "--quiet"});
        umask(saved);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_TRUE(IsHam(dir / "out.ham", 32, 16)) << c.what;
        const mode_t mode = static_cast<mode_t>(fs::status(dir / "out.ham").permissions() & fs::perms::all);
        EXPECT_EQ(mode, c.expected) << c.what << std::oct << ": expected 0" << c.expected << ", got 0" << mode;
    }
}

// view under a cap on its memory: a preview with the screen's aspect and
// one compared with its source end with status 0 or 4, never abort, and
// leave the old preview and no temporary file.
TEST_F(CliFiles, ViewRunningOutOfMemoryIsStatusFour) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own allocations fail first under an address-space cap";
#endif
    MakeLargeHam(dir.path());
    if (HasFatalFailure()) return;
    auto underCap = [&](long kilobytes, const std::string& arguments) {
        return UnderAddressCap(dir.path(), kilobytes, arguments);
    };
    const long least = LeastStartingCap(dir.path());
    ASSERT_GT(least, 0) << "the command does not start under any cap";
    const std::string old = "the user's old preview";
    for (const std::string arguments :
         {"view q.ham -o w.png --yes --aspect", "view q.ham -o w.png --yes --compare src.png"}) {
        int outOfMemory = 0, done = 0;
        for (long cap = least; cap < least + 400000; cap += cap / 4) {
            SCOPED_TRACE(arguments + " under " + std::to_string(cap) + " KB");
            Spit(dir / "w.png", old);
            const CommandResult run = underCap(cap, arguments);
            // Loading the libvips module under the cap fails with a reason
            // of its own, before any memory of the preview is taken.
            if (run.status == 2 && run.err.find("libvips support is missing") != std::string::npos) continue;
            EXPECT_TRUE(run.status == 0 || run.status == 4) << run.status << " " << run.err;
            if (run.status == 4) {
                ++outOfMemory;
                EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << run.err;
                EXPECT_EQ(FileText(dir / "w.png"), old);
            }
            done += run.status == 0 ? 1 : 0;
            EXPECT_EQ(Others({"src.png", "q.ham", "w.png"}), std::vector<std::string>{});
        }
        EXPECT_GT(outOfMemory, 0) << arguments;
        EXPECT_GT(done, 0) << arguments;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnMalloc = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnMalloc = false;
#else
constexpr bool kOwnMalloc = true;
#endif
#else
constexpr bool kOwnMalloc = true;
#endif

// The command itself (its start and arguments, the reader, the wait for
// libvips's helper, the export) with its n-th malloc failing, through
// ham4q_failing_malloc, n growing by about a tenth each run: every run
// where the fault happened ends with the file (status 0) or with status
// 4, the old file kept and nothing left beside it.
TEST_F(Cli, EveryMallocOfTheCommandFailingIsStatusFourOrTheFile) {
    if (!kOwnMalloc) GTEST_SKIP() << "a sanitizer keeps its own malloc";
    WritePicture("pic.png", 40, 12);
    const TempDir temporary;
    const std::string report = dir / "injected";
    struct Variable {
        const char* name;
        std::string value;
    };
    const Variable variables[] = {
        {"LD_PRELOAD", HAM4Q_BUILD_DIR "/tests/common/libham4q_failing_malloc.so"},
        {"HAM4Q_FAIL_PROGRAM", "ham4q"},
        {"HAM4Q_FAIL_KIND", "malloc"},
        {"HAM4Q_FAIL_REPORT", report},
        {"TMPDIR", temporary.path().string()},
    };
    const std::string oldTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    for (const auto& variable : variables) setenv(variable.name, variable.value.c_str(), 1);
    for (const char* mode : {"", "pal"}) {
        int injected = 0;
        for (long n = 1;; n += n / 10 + 1) {
            Spit(dir / "old.ham", "old");
            fs::remove(report);
            setenv("HAM4Q_FAIL_AT", std::to_string(n).c_str(), 1);
            std::vector<std::string> args = {"export", "pic.png", "-o", "old.ham", "--yes", "--quiet"};
            if (*mode) args.insert(args.end(), {"--mode", mode});
            const CommandResult run = Ham4q(args);
            const std::string trace = std::string(*mode ? "--mode pal" : "plain") + ", malloc " + std::to_string(n);
            if (!fs::exists(report)) {
                EXPECT_EQ(run.status, 0) << trace << ": nothing failed, yet " << run.err;
                break;  // past the command's calls
            }
            ++injected;
            fs::remove(report);
            EXPECT_TRUE(run.status == 0 || run.status == 4) << trace << ": status " << run.status << ": " << run.err;
            if (run.status == 0)
                EXPECT_EQ(FileText(dir / "old.ham").substr(0, 4), "FORM") << trace;
            else
                EXPECT_EQ(FileText(dir / "old.ham"), "old") << trace;
            EXPECT_EQ(Others({"pic.png", "old.ham"}), std::vector<std::string>{}) << trace;
            EXPECT_TRUE(fs::is_empty(temporary.path())) << trace << ": left in TMPDIR";
            if (HasFailure()) break;
        }
        EXPECT_GT(injected, 0);
    }
    for (const auto& variable : variables) unsetenv(variable.name);
    unsetenv("HAM4Q_FAIL_AT");
    if (!oldTemporary.empty()) setenv("TMPDIR", oldTemporary.c_str(), 1);
}

}  // namespace
