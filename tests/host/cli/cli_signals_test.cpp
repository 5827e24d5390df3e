// Signals during an export: the command stops with its status, says
// what was not written, and leaves the old file and no temporary one.
#include "cli_test.h"

namespace {

using namespace cli_testing;

TEST_F(Cli, CtrlCStopsALargeExportAndKeepsTheTarget) {
    WritePicture("big.png", 6000, 6000);
    Spit(dir / "big.ham", "keep me");
    RunningCommand command({kHam4q, "export", "big.png", "--yes"}, dir.path().string());
    ASSERT_TRUE(SignalWhileWriting(command, dir.path(), "big.ham", SIGINT))
        << "the export never reached its encoding pass";
    CommandResult run = command.Wait();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(FileText(dir / "big.ham"), "keep me");
    EXPECT_EQ(Others({"big.png", "big.ham"}), std::vector<std::string>{});
}

TEST_F(CliFiles, SignalsStopAnExportAndLeaveNothing) {
    WritePicture("big.png", 3000, 3000);
    for (int signal : {SIGTERM, SIGHUP}) {
        Spit(dir / "big.ham", "keep me");
        RunningCommand command({kHam4q, "export", "big.png", "--yes"}, dir.path().string());
        ASSERT_TRUE(SignalWhileWriting(command, dir.path(), "big.ham", signal))
            << "the export never reached its encoding pass";
        CommandResult run = command.Wait();
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(FileText(dir / "big.ham"), "keep me");
        EXPECT_EQ(Others({"big.png", "big.ham"}), std::vector<std::string>{});
    }
}

// A picture on standard input that never ends: the signal stops the
// reading, and the command, with its status.
TEST_F(CliFiles, ASignalStopsReadingStandardInput) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        RunningCommand command({kHam4q, "export", "-", "-o", "s.ham"}, dir.path().string(), input[0]);
        close(input[0]);
        EXPECT_TRUE(command.HandlesWithin(signal, kPatience));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reading by now
        command.Signal(signal);
        const bool stopped = command.EndsWithin(std::chrono::seconds(3));
        close(input[1]);
        CommandResult run = command.Wait();
        EXPECT_TRUE(stopped) << "signal " << signal << " waited for the input's end";
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("standard input: interrupted; nothing was exported"), std::string::npos) << run.err;
        EXPECT_EQ(Others({}), std::vector<std::string>{});
    }
}

// The running exports' process ids, from the kernel's list of children.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;) children.push_back(child);
    return children;
}

// The child of `parent` that is writing a temporary file named after
// `target` and has written some of it (so it holds no directory lock any
// more), or 0.
pid_t ChildWritingTempFile(pid_t parent, const std::string& target) {
    for (pid_t child : ChildrenOf(parent)) {
        std::error_code error;
        const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            const fs::path file = fs::read_symlink(fd.path(), error);
            if (error || file.filename().string().rfind("." + target + ".ham4q-", 0) != 0) continue;
            struct stat written {};
            if (stat(file.c_str(), &written) == 0 && written.st_size > 0) return child;
        }
    }
    return 0;
}

// With --jobs, a killed parent leaves no export running: each stops as on
// SIGTERM and leaves its target as it was and no temporary file.  Each
// export is held (SIGSTOP) once it is writing its file, so that none can
// finish before the parent is killed, however the processors are shared.
TEST_F(CliFiles, ExportsInChildProcessesEndWithTheirParent) {
    // The orphaned exports come to this test, which waits for them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::vector<std::string> names = {"a", "b", "c"};
    WritePicture("a.png", 3000, 3000);
    for (const auto& name : names) {
        if (name != "a") fs::copy_file(dir / "a.png", dir / (name + ".png"));
        Spit(dir / (name + ".ham"), "keep me");
    }
    RunningCommand command({kHam4q, "export", "a.png", "b.png", "c.png", "--jobs", "3", "--yes", "--quiet"},
                           dir.path().string());
    std::vector<pid_t> exports;
    std::set<std::string> waiting(names.begin(), names.end());
    const auto until = std::chrono::steady_clock::now() + kPatience;
    // Looked for between short waits on the command, which end the search
    // when it has ended.
    while (!waiting.empty() && std::chrono::steady_clock::now() < until &&
           !command.EndsWithin(std::chrono::milliseconds(2))) {
        for (auto name = waiting.begin(); name != waiting.end();) {
            const pid_t child = ChildWritingTempFile(command.pid(), *name + ".ham");
            if (child == 0) {
                ++name;
                continue;
            }
            kill(child, SIGSTOP);
            exports.push_back(child);
            name = waiting.erase(name);
        }
    }
    EXPECT_TRUE(waiting.empty()) << "not every export reached its encoding pass";
    command.Signal(SIGKILL);
    command.Wait();
    for (pid_t child : exports) kill(child, SIGCONT);
    for (pid_t child : exports) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (const auto& name : names) EXPECT_EQ(FileText(dir / (name + ".ham")), "keep me") << name;
    EXPECT_EQ(Others({"a.png", "b.png", "c.png", "a.ham", "b.ham", "c.ham"}), std::vector<std::string>{});
}

// A signal during an export also ends the run for the inputs not begun:
// they are named too, even with --quiet, so that the status is never the
// only word on a file that was not written.
TEST_F(CliFiles, ASignalNamesTheInputsItLeftUndone) {
    WritePicture("a.png", 3000, 3000);
    fs::copy_file(dir / "a.png", dir / "b.png");
    WritePicture("c.png", 64, 48);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string undone;
    } cases[] = {
        {"one after another", {}, "b.png and 1 more"},
        {"two at once", {"--jobs", "2"}, "c.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {kHam4q, "export", "a.png", "b.png", "c.png", "--yes", "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunningCommand command(args, dir.path().string());
        if (c.options.empty()) {
            ASSERT_TRUE(SignalWhileWriting(command, dir.path(), "a.ham", SIGTERM));
        } else {
            // Both exports held while they write, until the parent has
            // passed the signal on to them.
            std::vector<pid_t> held;
            for (const std::string target : {"a.ham", "b.ham"}) {
                pid_t child = 0;
                const auto until = std::chrono::steady_clock::now() + kPatience;
                while (child == 0 && std::chrono::steady_clock::now() < until)
                    child = ChildWritingTempFile(command.pid(), target);
                if (child == 0 || !HoldWhen(
                                      child, [&] { return HasTempFile(dir.path(), target); }, kPatience)) {
                    ADD_FAILURE() << target << " never reached its encoding pass";
                    break;
                }
                held.push_back(child);
            }
            command.Signal(SIGTERM);
            const auto until = std::chrono::steady_clock::now() + kPatience;
            for (pid_t child : held) {
                while (!SignalPending(child, SIGTERM) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                kill(child, SIGCONT);
            }
        }
        CommandResult run = command.Wait();
        EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
        EXPECT_NE(run.err.find("ham4q: export: a.png: interrupted; nothing was written"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ham4q: export: " + c.undone + ": interrupted; nothing was written"), std::string::npos)
            << run.err;
        EXPECT_EQ(Others({"a.png", "b.png", "c.png"}), std::vector<std::string>{});
    }
}

// A SIGTERM that comes while the parent is still starting the exports
// (not waiting for them) reaches each one already started.  The moment is
// a race; the runs are few and quick.
TEST_F(CliFiles, ASignalDuringTheStartOfParallelExportsReachesEveryOne) {
    WritePicture("p0.png", 1200, 1200);
    std::vector<std::string> args = {kHam4q, "export", "--jobs", "6", "--yes", "--quiet"};
    std::vector<std::string> kept = {"p0.png"};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "p" + std::to_string(i);
        if (i > 0) fs::copy_file(dir / "p0.png", dir / (name + ".png"));
        args.push_back(name + ".png");
        kept.push_back(name + ".ham");
        if (i > 0) kept.push_back(name + ".png");
    }
    for (int run = 0; run < 8; ++run) {
        for (int i = 0; i < 6; ++i) Spit(dir / ("p" + std::to_string(i) + ".ham"), "keep me");
        RunningCommand command(args, dir.path().string());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ChildrenOf(command.pid()).empty() && std::chrono::steady_clock::now() < until) {
        }
        command.Signal(SIGTERM);
        CommandResult result = command.Wait();
        EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(FileText(dir / ("p" + std::to_string(i) + ".ham")), "keep me") << "run " << run << ", p" << i;
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (std::find(kept.begin(), kept.end(), entry.path().filename().string()) == kept.end())
                others.push_back(entry.path().filename().string());
        EXPECT_EQ(others, std::vector<std::string>{});
        if (HasFailure()) break;
    }
}

// SIGTERM near an export's end: whatever the moment, the status and the
// message tell what is on the disk.  Once the target is replaced the
// export is done: status 0, never "nothing was written".  The moments are a race; the runs are few.
// A command slow to start on a loaded machine is signalled once it has
// its handler: a signal before that ends it with no word.
TEST_F(CliFiles, ASignalAtTheEndNeverDeniesAWrittenFile) {
    WritePicture("p.png", 800, 800);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Ham4q({"export", "p.png", "-o", "whole.ham", "--quiet"}).status, 0);
    const auto duration = std::chrono::steady_clock::now() - started;
    const std::string complete = FileText(dir / "whole.ham");
    constexpr int kRuns = 16;
    int replaced = 0;
    for (int run = 0; run < kRuns; ++run) {
        Spit(dir / "p.ham", "keep me");
        RunningCommand command({kHam4q, "export", "p.png", "--yes", "--quiet"}, dir.path().string());
        std::this_thread::sleep_for(duration * (80 + 40 * run / kRuns) / 100);
        EXPECT_TRUE(command.HandlesWithin(SIGTERM, kPatience));
        command.Signal(SIGTERM);
        CommandResult result = command.Wait();
        const std::string target = FileText(dir / "p.ham");
        if (target == complete) {
            ++replaced;
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err.find("nothing was written"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(target, "keep me");
            EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
            EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
        }
        EXPECT_EQ(Others({"p.png", "p.ham", "whole.ham"}), std::vector<std::string>{});
    }
    RecordProperty("replaced", replaced);
}

// A picture read from a named pipe whose writer sends a little and then
// nothing, or that no writer has opened yet: the signal ends the wait, and
// the command, with its status.
TEST_F(CliFiles, ASignalStopsReadingANamedPipe) {
    const fs::path fifo = dir / "f.ppm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool writer : {true, false}) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(writer ? "a writer that stops sending" : "no writer") + ", signal " +
                         std::to_string(signal));
            // Read and write: opening so never waits for the other end.
            const int held = writer ? open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
            if (writer) {
                ASSERT_GE(held, 0);
                ASSERT_EQ(write(held, "P6\n10 10\n255\n", 13), 13);
            }
            RunningCommand command({kHam4q, "export", "f.ppm", "-o", "f.ham", "--yes"}, dir.path().string());
            EXPECT_TRUE(command.HandlesWithin(signal, kPatience));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // waiting by now
            command.Signal(signal);
            const bool stopped = command.EndsWithin(std::chrono::seconds(3));
            if (held >= 0) close(held);
            // A command still waiting to open the pipe is let through.
            if (!stopped && !writer) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            CommandResult run = command.Wait();
            EXPECT_TRUE(stopped) << "the signal waited for the pipe's writer";
            EXPECT_EQ(run.status, 128 + signal) << run.err;
            EXPECT_NE(run.err.find("f.ppm: interrupted; nothing was written"), std::string::npos) << run.err;
            EXPECT_EQ(Others({"f.ppm"}), std::vector<std::string>{});
        }
    }
}

// view stops for the same signals as an export, with 128 + the signal:
// while it writes the preview (its temporary file goes, the old preview
// stays) and while it waits for its input.
TEST_F(CliFiles, ViewEndsOnASignalAndLeavesNoTemporaryFile) {
    MakeLargeHam(dir.path());
    if (HasFatalFailure()) return;
    const fs::path fifo = dir / "pipe.ham";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string ham = FileText(dir / "q.ham");
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        Spit(dir / "v.png", "old preview");
        RunningCommand writing({kHam4q, "view", "q.ham", "-o", "v.png", "--yes", "--aspect"}, dir.path().string());
        ASSERT_TRUE(SignalWhileWriting(writing, dir.path(), "v.png", signal)) << "the preview was never written";
        CommandResult run = writing.Wait();
        if (run.status == 0) {
            // Held after the preview was written, before it was in place.
            EXPECT_NE(run.err.find("the signal came after it was written"), std::string::npos) << run.err;
            EXPECT_EQ(FileText(dir / "v.png").substr(1, 3), "PNG");
        } else {
            EXPECT_EQ(run.status, 128 + signal) << run.err;
            EXPECT_NE(run.err.find("q.ham: interrupted; nothing was written"), std::string::npos) << run.err;
            EXPECT_EQ(FileText(dir / "v.png"), "old preview");
        }
        EXPECT_EQ(Others({"src.png", "q.ham", "v.png", "pipe.ham"}), std::vector<std::string>{});

        const int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(write(held, ham.data(), 64), 64);
        RunningCommand reading({kHam4q, "view", "pipe.ham", "-o", "p.png", "--yes"}, dir.path().string());
        EXPECT_TRUE(reading.HandlesWithin(signal, kPatience));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reading by now
        reading.Signal(signal);
        const bool stopped = reading.EndsWithin(std::chrono::seconds(3));
        close(held);
        run = reading.Wait();
        EXPECT_TRUE(stopped) << "the signal waited for the input's end";
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("pipe.ham: interrupted; nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(Others({"src.png", "q.ham", "v.png", "pipe.ham"}), std::vector<std::string>{});
    }
}

// A signal while libvips's helper decodes ends the helper at once (here a
// stand-in that would sleep for a minute) and the command with the
// signal's status, leaving nothing in $TMPDIR.
TEST_F(CliFiles, ASignalEndsTheDecoderProcessAtOnce) {
    const TempDir tools, temporary;
    const std::string pidFile = tools / "helper.pid";
    const std::string helper = tools / "ham4q-decode";
    Spit(helper, "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 60\n");
    fs::permissions(helper, fs::perms::owner_all);
    const std::string oldLibrary = std::getenv("HAM4Q_VIPS_LIBRARY") ? std::getenv("HAM4Q_VIPS_LIBRARY") : "";
    const std::string oldTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("HAM4Q_VIPS_LIBRARY", (tools / "libham4q-vips.so").c_str(), 1);
    setenv("TMPDIR", temporary.path().c_str(), 1);
    Spit(dir / "in.tif", std::string("II*\0", 4) + std::string(60, '\0'));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        fs::remove(pidFile);
        for (const char* mode : {"", "pal"}) {
            std::vector<std::string> args = {kHam4q, "export", "in.tif", "--yes"};
            if (*mode) args.insert(args.end(), {"--mode", mode});
            RunningCommand command(args, dir.path().string());
            const auto until = std::chrono::steady_clock::now() + kPatience;
            std::string pid;
            while (pid.empty() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                pid = FileText(pidFile);
            }
            ASSERT_FALSE(pid.empty()) << "the helper never started";
            command.Signal(signal);
            const bool ended = command.EndsWithin(std::chrono::seconds(1));
            CommandResult run = command.Wait();
            EXPECT_TRUE(ended) << "signal " << signal << " waited for the decoder";
            EXPECT_EQ(run.status, 128 + signal) << run.err;
            EXPECT_NE(run.err.find("in.tif: interrupted; nothing was written"), std::string::npos) << run.err;
            EXPECT_NE(kill(std::stoi(pid), 0), 0) << "signal " << signal << ": the helper outlived the command";
            EXPECT_TRUE(fs::is_empty(temporary.path())) << "signal " << signal << ": left in TMPDIR";
            EXPECT_EQ(Others({"in.tif"}), std::vector<std::string>{});
            fs::remove(pidFile);
        }
    }
    setenv("HAM4Q_VIPS_LIBRARY", oldLibrary.c_str(), 1);
    setenv("TMPDIR", oldTemporary.c_str(), 1);
}

}  // namespace
