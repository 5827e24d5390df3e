// libvips's work is done by a helper process; whatever that process does,
// the caller gets a picture or a failure of the right kind, and no
// temporary file is left.  The helper here is a small script standing in
// for ham4q-decode (found beside the HAM4Q_VIPS_LIBRARY it is given), each
// row ending it one way; then the real helper, given a real picture, a
// damaged one and a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <thread>

#include "common/scoped_variable.h"
#include "common/temp_dir.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/screen_scaler.h"
#include "host/imaging/vips_library.h"

namespace {

namespace fs = std::filesystem;
using namespace ham4q::imaging;

using Variable = ham4q::testing::ScopedVariable;

struct Ending {
    const char* name;
    const char* script;  // the helper's body (sh)
    OpenFailure failure;
    const char* said;  // part of the error
};

// Each way a helper can end.  fd 4 is its answer pipe, fd 2 its messages.
const Ending kEndings[] = {
    {"crash", "kill -SEGV $$", OpenFailure::Unreadable, "crashed (Segmentation fault)"},
    {"crash after saying it is short of memory", "printf M >&4; kill -SEGV $$", OpenFailure::OutOfMemory,
     "not enough memory"},
    {"abort after GLib's allocation failure", "echo 'GLib: failed to allocate 123456 bytes' >&2; kill -ABRT $$",
     OpenFailure::OutOfMemory, "not enough memory"},
    {"status 4 before an answer", "exit 4", OpenFailure::OutOfMemory, "not enough memory"},
    {"no library", "echo 'lib.so: cannot open shared object file' >&2; exit 3", OpenFailure::Unreadable,
     "libvips support is missing (lib.so: cannot open shared object file)"},
    {"status 1 with a message", "echo 'JXL_FAILURE: bad header' >&2; exit 1", OpenFailure::Unreadable,
     "ended without an answer (status 1) (JXL_FAILURE: bad header)"},
    {"an answer in no known language", "printf 'hello' >&4; exit 0", OpenFailure::Unreadable,
     "ended without an answer"},
    {"temporary files left behind",
     "touch \"$TMPDIR/left\"; mkdir \"$TMPDIR/sub\"; touch \"$TMPDIR/sub/too\"; kill -SEGV $$", OpenFailure::Unreadable,
     "crashed"},
    {"a hang", "exec sleep 60", OpenFailure::Unreadable, "stopped responding"},
};

// TMPDIR points to a directory of the test's own, so LeftInTemporary sees what the helpers leave
// and nothing else.
class VipsProcess : public ::testing::Test {
  protected:
    // `script` as the helper beside a stand-in library.
    void UseHelper(const std::string& script) {
        const std::string helper = dir_ / "ham4q-decode";
        // The unnamed stream is closed at the end of this statement, which matters because Linux
        // refuses to execute a file still open for writing. A later call overwrites the script.
        std::ofstream(helper) << "#!/bin/sh\n" << script << "\n";
        chmod(helper.c_str(), 0755);
        // Only the path counts here: no such library file is created. emplace destroys the
        // previous variable before it makes the new one.
        library_.emplace("HAM4Q_VIPS_LIBRARY", dir_ / "libham4q-vips.so");
    }
    // What the helper's temporary directories left in TMPDIR.
    std::vector<std::string> LeftInTemporary() const {
        std::vector<std::string> left;
        // Not recursive: a helper directory that survives counts as one entry, however much is in
        // it.
        for (const auto& entry : fs::directory_iterator(temporary_.path())) left.push_back(entry.path().string());
        return left;
    }

    // temporary_ has to be declared before tmpdir_, whose initialiser reads its path; in
    // destruction the variable goes first and the directory after it.
    TempDir dir_, temporary_;
    Variable tmpdir_{"TMPDIR", temporary_.path().string()};
    std::optional<Variable> library_;
};

const char* Name(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::None: return "none";
        case OpenFailure::Unreadable: return "unreadable";
        case OpenFailure::OutOfMemory: return "out of memory";
    }
    return "?";
}

// Some rows differ in little but their kind: the same SIGSEGV is Unreadable alone but OutOfMemory
// once M has gone down the answer pipe. The hang uses exec so that sleep takes the shell's place
// as the helper's process.
TEST_F(VipsProcess, EveryEndOfTheHelperIsAPictureOrAFailureOfItsKind) {
    const std::string input = dir_ / "in.tif";
    std::ofstream(input) << "II*";
    for (const Ending& ending : kEndings) {
        UseHelper(ending.script);
        const OpenedImage opened = OpenForScreen(input, {320, 256, 1.0, ScreenFit::Pad}, {}, {});
        EXPECT_EQ(opened.image, nullptr) << ending.name;
        EXPECT_EQ(Name(opened.failure), std::string(Name(ending.failure))) << ending.name << ": " << opened.error;
        EXPECT_NE(opened.error.find(ending.said), std::string::npos)
            << ending.name << ": expected \"" << ending.said << "\" in \"" << opened.error << "\"";
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(LeftInTemporary().empty()) << ending.name << ": left " << LeftInTemporary().front();
    }
}

// The helper's 'R' answer, as sh writes it: the failure, no error text,
// width, height, mode 3 (RGB), the three empty colour tables and
// orientation 1.
std::string Answer(int failure, int width, int height) {
    // Four bytes, lowest first, each as a backslash and exactly three octal digits: 1 becomes
    // \001\000\000\000. The shift binds tighter than &, so each byte is moved down before it is
    // masked.
    auto word = [](int value) {
        std::string octal;
        for (int i = 0; i < 4; ++i)
            octal += "\\" + std::to_string((value >> (8 * i) & 255) / 64) +
                     std::to_string((value >> (8 * i) & 255) / 8 % 8) + std::to_string((value >> (8 * i) & 255) % 8);
        return octal;
    };
    // The answer is 793 bytes: the R, five words (20), 768 zeros for three tables of 256, and a
    // last word (4). The braces give all three commands one redirection, so their output reaches
    // fd 4 in this order.
    return "{ printf 'R" + word(failure) + word(0) + word(width) + word(height) + word(3) +
           "'; head -c 768 /dev/zero; printf '" + word(1) + "'; } >&4";
}

// Pixels travel on fd 5, apart from the answer on fd 4. A 1 by 1 RGB picture needs three bytes, so
// abc fills it and ab falls one short. Failure 2 means out of memory by itself; failure 1 does so
// only after an M.
TEST_F(VipsProcess, TheHelpersAnswerIsTakenAsItSays) {
    const std::string input = dir_ / "in.tif";
    std::ofstream(input) << "II*";
    struct Row {
        const char* name;
        std::string script;
        OpenFailure failure;
        const char* said;  // part of the error; for a picture, its one pixel
    } rows[] = {
        {"a picture", "printf 'abc' >&5; echo 'JXL_FAILURE: noise' >&2; " + Answer(0, 1, 1), OpenFailure::None, "abc"},
        {"a picture missing its pixels", "printf 'ab' >&5; " + Answer(0, 1, 1), OpenFailure::Unreadable,
         "gave an incomplete picture"},
        {"a failure without a reason", Answer(1, 0, 0), OpenFailure::Unreadable, "the picture's decoder failed"},
        {"out of memory", Answer(2, 0, 0), OpenFailure::OutOfMemory, "not enough memory"},
        {"a failure after memory was refused", "printf M >&4; " + Answer(1, 0, 0), OpenFailure::OutOfMemory,
         "not enough memory"},
    };
    for (const Row& row : rows) {
        UseHelper(row.script);
        OpenedImage opened = OpenForScreen(input, {320, 256, 1.0, ScreenFit::Pad}, {}, {});
        EXPECT_EQ(Name(opened.failure), std::string(Name(row.failure))) << row.name << ": " << opened.error;
        if (row.failure == OpenFailure::None) {
            // A fatal check, since ReadRow below would go through a null pointer.
            ASSERT_TRUE(opened.image) << row.name;
            std::vector<std::uint8_t> pixel(3);
            opened.image->ReadRow(0, pixel);
            EXPECT_EQ(std::string(pixel.begin(), pixel.end()), row.said) << row.name;
            EXPECT_EQ(opened.error, "") << row.name << ": a picture's messages are not shown";
        } else {
            EXPECT_NE(opened.error.find(row.said), std::string::npos)
                << row.name << ": expected \"" << row.said << "\" in \"" << opened.error << "\"";
        }
    }
}

// The same status 4 that OpenForScreen reports as a kind of failure comes out of DecodeWithVips as
// an exception.
TEST_F(VipsProcess, OutOfMemoryInTheHelperIsBadAllocForTheReaders) {
    UseHelper("exit 4");
    std::string error;
    EXPECT_THROW(DecodeWithVips({'I', 'I', '*', 0}, error, {}), std::bad_alloc);
}

TEST_F(VipsProcess, AMissingHelperIsNamed) {
    library_.emplace("HAM4Q_VIPS_LIBRARY", dir_ / "nowhere/libham4q-vips.so");
    std::string error;
    EXPECT_EQ(DecodeWithVips({'I', 'I', '*', 0}, error, {}), nullptr);
    // The message must give the path of the helper, not that of the library in the variable.
    EXPECT_NE(error.find("libvips support is missing (" + (dir_ / "nowhere/ham4q-decode")), std::string::npos) << error;
}

// Written by the stopper thread while the stop check reads it, hence atomic; at namespace scope,
// lambdas without captures can use it.
std::atomic<bool> stopNow{false};

TEST_F(VipsProcess, AStopEndsTheHelperAtOnce) {
    // The pid file gives the stop something to clean up. exec keeps the shell's process id, so
    // ending that process ends the sleep too and leaves no child behind.
    UseHelper("echo $$ > \"$TMPDIR/pid\"; exec sleep 60");
    stopNow = false;
    SetVipsStopCheck([] { return stopNow.load(); });
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopNow = true;
    });
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_EQ(DecodeWithVips({'I', 'I', '*', 0}, error, {}), nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    // stopNow is still true here, so a check left in place could stop the decoding in later tests.
    SetVipsStopCheck(nullptr);
    EXPECT_EQ(error, "stopped");
    EXPECT_LT(took, std::chrono::seconds(2)) << "the helper outlived the stop";
    EXPECT_TRUE(LeftInTemporary().empty());
}

// The real helper, on real files.
class RealHelper : public ::testing::Test {
  protected:
    TempDir dir_;
};

TEST_F(RealHelper, APictureADamagedOneAndTheirMessages) {
    const std::string good = dir_ / "good.webp", cut = dir_ / "cut.webp";
    // Needs the vips command. The 30 bytes kept in cut.webp take in the 12-byte RIFF header that
    // marks a WebP file, but not the whole picture.
    ASSERT_EQ(std::system(("vips black " + dir_ / "b.v" + " 48 40 --bands 3 && vips copy " + dir_ / "b.v" + " " + good +
                           " && head -c 30 " + good + " > " + cut)
                              .c_str()),
              0);
    std::string error;
    const auto picture = OpenImage(good, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->Format().width, 48);
    EXPECT_EQ(picture->Format().height, 40);
    // Filled with 0xAA so that a ReadRow that stores nothing cannot pass for black.
    std::vector<std::uint8_t> row(picture->Format().RowBytes(), 0xAA);
    picture->ReadRow(39, row);
    EXPECT_EQ(row, std::vector<std::uint8_t>(row.size(), 0)) << "the black picture's last row";

    const OpenedImage damaged = OpenImage(cut);
    EXPECT_EQ(damaged.failure, OpenFailure::Unreadable);
    EXPECT_EQ(damaged.error.rfind("damaged WebP file: ", 0), 0u) << damaged.error;
}

TEST_F(RealHelper, AspectGoesThroughTheHelper) {
    RgbImage picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 200)};
    std::string error;
    // Aspect 2.0 doubles the width, 4 to 8, and keeps the height at 2. With every sample at 200,
    // averaging neighbours gives 200 again, so the expected bytes can be exact.
    const auto shown = ShownAtAspect(picture, 2.0, error);
    ASSERT_TRUE(shown) << error;
    EXPECT_EQ(shown->width, 8);
    EXPECT_EQ(shown->height, 2);
    EXPECT_EQ(shown->pixels, std::vector<std::uint8_t>(8 * 2 * 3, 200)) << "a flat picture stays flat";
}

}  // namespace
