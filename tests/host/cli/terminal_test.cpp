// The command at a terminal: its questions answered as a person answers
// them, one export asking at a time with --jobs, and a progress bar that
// fits the terminal's width.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "pty_command.h"

namespace fs = std::filesystem;

namespace {

// Drives the built command through a pseudo-terminal in the place of the person typing. The
// fixture holds a temporary directory; a test writes pictures into it, starts the command there,
// waits for a prompt, answers it, and then compares the exit status, the output and the files left
// behind. A prompt has to be waited for before its answer goes in, and the listing is taken after
// Wait, when the command is done with the directory.
const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";
const std::string kOldBytes = "the user's old file";

class Terminal : public ::testing::Test {
  protected:
    // The master side is opened only to see whether it can be, then closed. A skip in SetUp also
    // keeps the test's body from running. O_NOCTTY stops the probe from becoming this process's
    // controlling terminal.
    void SetUp() override {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here";
        close(master);
    }
    void WritePicture(const std::string& name, int width, int height) {
        ham4q::imaging::RgbImage image{width, height, std::vector<std::uint8_t>(3u * width * height)};
        // Gives the picture changing bytes instead of one flat colour: byte 3 is 7, byte 6 is 14,
        // and byte 110 wraps to 0 (770 / 3 = 256).
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 / 3);
        std::string error;
        ASSERT_TRUE(ham4q::imaging::WritePng(dir / name, image, error)) << error;
    }
    std::unique_ptr<PtyCommand> Ham4q(std::vector<std::string> args, int columns = 80) {
        args.insert(args.begin(), kHam4q);
        auto command = std::make_unique<PtyCommand>(args, dir.path().string(), columns);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a
        // result cannot do.
        EXPECT_TRUE(command->Started());
        return command;
    }
    // Takes the Save dialog's proposals: the name and Interlace.
    static void AcceptTheDialog(PtyCommand& command) {
        // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
        ASSERT_TRUE(command.Expect("File Name: [")) << command.Output();
        command.Answer("");
        ASSERT_TRUE(command.Expect("Interlace? (y/n)")) << command.Output();
        command.Answer("");
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        // A directory is listed in no promised order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

TEST_F(Terminal, TheReplaceQuestionDecidesWhetherTheOldFileGoes) {
    struct Case {
        std::string answer;
        int status;
        bool replaced;
    };
    for (const Case& c : {Case{"y", 0, true}, Case{"n", 1, false}}) {
        SCOPED_TRACE(c.answer);
        WritePicture("pic.png", 320, 200);
        // The temporary stream closes at the end of the statement, so the old bytes are in the
        // file before the command starts. It also truncates, which gives the second case an old
        // file again after the first replaced it.
        std::ofstream(dir / "pic.ham", std::ios::binary) << kOldBytes;
        auto command = Ham4q({"export", "pic.png"});
        AcceptTheDialog(*command);
        ASSERT_TRUE(command->Expect("Do you want to replace it?")) << command->Output();
        ASSERT_TRUE(command->Expect("> ")) << command->Output();
        command->Answer(c.answer);
        // After No the dialog comes back for another name; nobody gives one.
        if (!c.replaced) {
            ASSERT_TRUE(command->Expect("File Name: [")) << command->Output();
            // With no more input the reopened dialog counts as cancelled, hence status 1 for the
            // answer n.
            command->EndInput();
        }
        EXPECT_EQ(command->Wait(), c.status) << command->Output();
        const std::string now = FileText(dir / "pic.ham");
        if (c.replaced)
            EXPECT_EQ(now.substr(0, 4), "FORM");
        else
            EXPECT_EQ(now, kOldBytes);
        EXPECT_EQ(Files(), (std::vector<std::string>{"pic.ham", "pic.png"}));
    }
}

// A signal while view asks whether to replace a preview: the command ends
// with 128 + the signal, the old preview as it was and nothing beside it.
TEST_F(Terminal, ASignalAtViewsQuestionKeepsTheOldPreview) {
    WritePicture("pic.png", 320, 200);
    // Makes the pic.ham that view needs; --yes keeps this export from stopping at a question
    // nobody answers here.
    auto exported = Ham4q({"export", "pic.png", "--yes", "--quiet"});
    ASSERT_EQ(exported->Wait(), 0) << exported->Output();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        std::ofstream(dir / "shown.png", std::ios::binary) << kOldBytes;
        auto command = Ham4q({"view", "pic.ham", "-o", "shown.png"});
        // The signal must arrive while the question is open, so the prompt is awaited first.
        ASSERT_TRUE(command->Expect("Replace it? [y/N] ")) << command->Output();
        command->Signal(signal);
        // 130 for SIGINT (2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
        EXPECT_EQ(command->Wait(), 128 + signal) << command->Output();
        EXPECT_NE(command->Output().find("pic.ham: interrupted; nothing was written"), std::string::npos)
            << command->Output();
        EXPECT_EQ(FileText(dir / "shown.png"), kOldBytes);
        EXPECT_EQ(Files(), (std::vector<std::string>{"pic.ham", "pic.png", "shown.png"}));
    }
}

// The size warning taken, then the Save dialog cancelled: the stop names
// the Cancel, not the warning before it.
TEST_F(Terminal, ACancelledDialogIsWhatTheStopNames) {
    // 300 x 200 brings up the size warning, which the 320 x 200 pictures of the other tests do
    // not.
    WritePicture("odd.png", 300, 200);
    auto command = Ham4q({"export", "odd.png"});
    ASSERT_TRUE(command->Expect("not a standard")) << command->Output();
    ASSERT_TRUE(command->Expect("> ")) << command->Output();
    // An empty line takes the warning's default and goes on to the Save dialog.
    command->Answer("");
    ASSERT_TRUE(command->Expect("File Name: [")) << command->Output();
    command->EndInput();
    EXPECT_EQ(command->Wait(), 1) << command->Output();
    EXPECT_NE(command->Output().find("ham4q: export: odd.png: export stopped: the Save dialog was cancelled"),
              std::string::npos)
        << command->Output();
    EXPECT_EQ(command->Output().find("export stopped: Warning"), std::string::npos) << command->Output();
    EXPECT_EQ(Files(), (std::vector<std::string>{"odd.png"}));
}

TEST_F(Terminal, JobsWithoutYesAskOneExportAtATime) {
    WritePicture("a.png", 320, 200);
    WritePicture("b.png", 320, 200);
    auto command = Ham4q({"export", "a.png", "b.png", "--jobs", "2"});
    ASSERT_TRUE(command->Expect("exporting one at a time")) << command->Output();
    // While the first export waits for its answers, the second asks nothing.
    ASSERT_TRUE(command->Expect("File Name: [")) << command->Output();
    // Finding no b.ham proves something only if a second export had time to ask, so the output is
    // given a while to arrive.
    command->Settle(300);
    EXPECT_EQ(command->Output().find("b.ham"), std::string::npos) << command->Output();
    // The first dialog's prompt was already awaited above and is looked for again here; the second
    // call answers the dialog for b.png.
    AcceptTheDialog(*command);
    AcceptTheDialog(*command);
    EXPECT_EQ(command->Wait(), 0) << command->Output();
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.ham", "a.png", "b.ham", "b.png"}));
}

TEST_F(Terminal, TheProgressBarNeverFillsTheLastColumn) {
    // The name has 60 characters: too long for 24 and 40 columns, as long as the third width, and
    // well within 200.
    WritePicture("a-picture-whose-name-is-longer-than-the-terminal-is-wide.png", 320, 400);
    for (int columns : {24, 40, 60, 200}) {
        SCOPED_TRACE(columns);
        auto command =
            Ham4q({"export", "a-picture-whose-name-is-longer-than-the-terminal-is-wide.png", "--yes"}, columns);
        ASSERT_EQ(command->Wait(), 0) << command->Output();
        std::string shown = command->Output();
        // The erase-to-end-of-line sequence is three bytes that take up no column, so it is
        // removed before lengths are measured.
        for (std::size_t at; (at = shown.find("\033[K")) != std::string::npos;) shown.erase(at, 3);
        std::size_t longest = 0, start = 0, bars = 0;
        // Runs one step past the end so that a last piece without a line end is measured too.
        for (std::size_t i = 0; i <= shown.size(); ++i) {
            if (i == shown.size() || shown[i] == '\r' || shown[i] == '\n') {
                // A bar is drawn over itself after a carriage return; other
                // lines (messages naming whole paths) may wrap like any text.
                const std::string piece = shown.substr(start, i - start);
                if (piece.starts_with("[") && piece.find("%") != std::string::npos) {
                    longest = std::max(longest, piece.size());
                    ++bars;
                }
                start = i + 1;
            }
        }
        // Strictly less: on 24 columns a bar may have 23 characters at most.
        EXPECT_LT(longest, static_cast<std::size_t>(columns)) << shown;
        // Without a bar, longest stays 0 and the check above passes by itself, so from 60 columns
        // on at least one bar must have been drawn.
        if (columns >= 60) {
            EXPECT_GT(bars, 0u) << shown;
        }
    }
}

}  // namespace
