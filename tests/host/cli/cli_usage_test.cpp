// Usage errors, help and the module commands (about, info), and the
// libraries the command loads.
#include "cli_test.h"

namespace {

using namespace cli_testing;

// Runs the built command with many argument lists, holding the exit status and a piece of the
// printed text against a table, and then runs whole exports in a directory full of fake libraries.
// Both tests go through the fixture's Ham4q, which puts the command's path before the words and
// runs it in the test's own temporary directory. The table's cases share no state and can stand in
// whatever order. The first test writes no picture, so a refusal about an option must be reported
// even though a.png is not there.
TEST_F(Cli, UsageErrorsAndModuleCommands) {
    struct Case {
        // The words after the command's own name. An empty list runs the command bare, which must
        // end as a usage error and not as a success.
        std::vector<std::string> args;
        // 2 in the cases the command refuses, 0 in those that print help, a version or a module's
        // details.
        int status;
        // Matched as a fragment, spaces and line breaks included: "    4  IOHOOKPROC\n  init
        // LibMain" holds only if the two lines follow each other directly. Refusals of numbers are
        // tried at the edges of their range: --jobs takes 1 to 256, so 0 and 257 are refused,
        // while --threads takes 0 and so is tried with -1 and 33.
        const char* text;  // in standard output or standard error
    } cases[] = {
        {{}, 2, "usage"},
        {{"export"}, 2, "no input"},
        {{"export", "a.png", "b.png", "-o", "x.ham"}, 2, "-o names one file"},
        {{"export", "a.png", "--jobs", "0"}, 2, "--jobs"},
        {{"export", "a.png", "--jobs", "257"}, 2, "--jobs needs a number from 1 to 256"},
        {{"export", "--help"}, 0, "  --yes, -y        answer every question Yes"},
        {{"export", "--help"}, 0, "  --jobs, -j N     run up to N exports"},
        {{"export", "a.png", "--threads", "-1"}, 2, "--threads needs a number from 0 to 32"},
        {{"export", "a.png", "--threads", "33"}, 2, "--threads needs a number from 0 to 32"},
        {{"export", "a.png", "--threads", "64"}, 2, "--threads needs a number"},
        {{"export", "a.png", "--threads", "2x"}, 2, "--threads needs a number"},
        {{"export", "a.png", "--threads"}, 2, "--threads needs a number"},
        {{"export", "--help"}, 0, "--threads N"},
        {{"export", "a.png", "--max-pixels", "0"}, 2, "--max-pixels needs a number from 1 to 1073676289"},
        {{"export", "a.png", "--max-pixels", "1073676290"}, 2, "--max-pixels needs a number"},
        {{"export", "a.png", "--max-pixels", "-5"}, 2, "--max-pixels needs a number"},
        {{"export", "a.png", "--max-pixels", "2x"}, 2, "--max-pixels needs a number"},
        {{"view", "a.ham", "--max-pixels"}, 2, "--max-pixels needs a number"},
        {{"export", "--help"}, 0, "--max-pixels N"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"--version"}, 0, "ham4q"},
        {{"export", "--help"}, 0, "--interlace"},
        {{"info"}, 0, "Amiga HAM Kelvo export plugin"},
        {{"info"}, 0, "  31  X2FIX"},
        {{"info"}, 0, "menu entry:   Amiga HAM..."},
        {{"about"}, 0, "Amiga HAM Export V 2.5"},
        {{"--module", "/no/such.4QE", "about"}, 2, "no such module"},
        // The quality module's options.
        {{"export", "a.png", "--ham8"}, 2, "--ham8 needs --encoder"},
        {{"export", "a.png", "--compress"}, 2, "--compress needs --encoder"},
        {{"export", "a.png", "--dither", "fs"}, 2, "--dither needs --encoder"},
        {{"--module", HAM4Q_BUILD_DIR "/HAM.4QE", "export", "a.png", "--encoder", "good"},
         2,
         "cannot go with --module"},
        {{"export", "a.png", "--encoder", "perfect"}, 2, "--encoder needs fast, good or best"},
        {{"export", "a.png", "--encoder"}, 2, "--encoder needs fast, good or best"},
        {{"export", "a.png", "--display", "aga"}, 2, "--display needs --encoder"},
        {{"export", "a.png", "--encoder", "good", "--display", "ecs"}, 2, "--display needs ocs or aga"},
        {{"export", "a.png", "--encoder", "good", "--ham8", "--display=ocs"}, 2, "OCS has no HAM8"},
        {{"export", "a.png", "--encoder", "good", "--dither", "random"}, 2, "--dither needs none, fs, ordered, sierra"},
        {{"export", "a.png", "--encoder", "good", "--dither-strength", "60"},
         2,
         "--dither-strength needs 100, 75, 50 or 25"},
        {{"export", "a.png", "--dither-strength", "50"}, 2, "--dither-strength needs --encoder"},
        {{"export", "a.png", "--encoder", "good", "--ham8=1"}, 2, "--ham8 takes no value"},
        {{"export", "a.png", "--palette", "rows"}, 2, "--palette needs --encoder"},
        {{"export", "a.png", "--encoder", "good", "--palette", "some"}, 2, "--palette needs one, rows or rows:K"},
        {{"export", "a.png", "--encoder", "good", "--palette", "rows:0"}, 2, "K from 1 to 16"},
        {{"export", "a.png", "--encoder", "good", "--palette", "rows:17"}, 2, "K from 1 to 16"},
        {{"export", "a.png", "--encoder", "good", "--palette", "rows:"}, 2, "K from 1 to 16"},
        {{"export", "a.png", "--encoder", "good", "--palette", "rows:4x"}, 2, "K from 1 to 16"},
        {{"export", "a.png", "--encoder", "good", "--palette", "rows:-4"}, 2, "K from 1 to 16"},
        {{"export", "a.png", "--encoder", "good", "--palette"}, 2, "--palette needs one, rows or rows:K"},
        {{"export", "--help"}, 0, "--palette P"},
        {{"export", "--help"}, 0, "--encoder Q"},
        {{"export", "--help"}, 0, "--threads N      threads for each export, 0 to 32"},
        {{"view", "--help"}, 0, "photo.ham -> photo.ham.png"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "Amiga HAM Kelvo quality export plugin"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "menu entry:   Amiga HAM Quality..."},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "OriginalFilename  HAMX.4QE"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "    4  IOHOOKPROC\n  init LibMain"},
        {{"--module", HAM4Q_BUILD_DIR "/HAMX.4QE", "about"}, 0, "Amiga HAM Quality Export V 1.0"},
    };
    // The checks in this loop are expectations and not assertions, so one failing case does not
    // hide the results of those after it.
    for (const auto& c : cases) {
        CommandResult run = Ham4q(c.args);
        // The failure message spells out the words, since the table's cases have no names and
        // several share the same status and text.
        EXPECT_EQ(run.status, c.status) << Spelled(c.args) << ": expected status " << c.status << ", got " << run.status
                                        << "\n"
                                        << run.err;
        // The two streams are searched as one string, standard output first, so a case does not
        // fix which of them carries its text.
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos)
            << Spelled(c.args) << ": expected \"" << c.text << "\", got\n"
            << run.out << run.err;
    }
}

// The command and its modules find their libraries beside themselves and
// in the system's places, never in the directory they are run from: a
// library planted there (here: files that are no libraries at all, under
// the names of those the command loads) is not loaded.
TEST_F(Cli, LibrariesInTheCurrentDirectoryAreNotLoaded) {
    // A real picture, so that the run can go all the way to a written file and does not end at its
    // input.
    WritePicture("pic.png", 64, 48);
    // The dynamic loader gives up on a library file that is not in its format, so picking up one
    // of these would make the run fail instead of passing unnoticed. A library the command newly
    // depends on is covered only once its name is added here.
    for (const char* name : {"libc.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libm.so.6", "libpng16.so.16",
                             "libjpeg.so.62", "libgif.so.7", "libz.so.1"})
        std::ofstream(dir / name) << "not a library\n";
    // Each module is a file of its own with its own dependencies, so a pass with one says nothing
    // about the other.
    for (const char* module : {"HAM.4QE", "HAMX.4QE"}) {
        SCOPED_TRACE(module);
        // The second round finds pic.ham from the first still there; --yes answers the question
        // about replacing it, as nobody is there to do so.
        const CommandResult run = Ham4q({"--module", HAM4Q_BUILD_DIR "/" + std::string(module), "export", "pic.png",
                                         "-o", "pic.ham", "--yes", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(dir / "pic.ham"));
    }
}

}  // namespace
