// Real exports through the command end with the status and the message
// that the host library's outcome table gives their outcome; boxes are
// answered by what they are, whatever words a file name puts in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "host/hostlib/outcomes.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "run_command.h"

namespace fs = std::filesystem;
using ham4q::host::Outcome;

namespace {

const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";

void Picture(const std::string& path, int width = 64, int height = 48) {
    ham4q::imaging::RgbImage image{width, height, std::vector<std::uint8_t>(3u * width * height, 90)};
    std::string error;
    ASSERT_TRUE(ham4q::imaging::WritePng(path, image, error)) << error;
}

TEST(SessionOutcome, TheCommandSaysWhatTheTableSays) {
    struct Case {
        const char* name;
        std::function<void(TempDir&)> before;
        std::vector<std::string> args;
        Outcome outcome;
        std::string said;     // what standard error holds, with MESSAGE for the table's message
        std::string written;  // a file that must be there afterwards ("" none)
    };
    const std::vector<Case> cases = {
        {"done", [](TempDir& d) { Picture(d / "a.png"); }, {"export", "a.png"}, Outcome::Done, "a.png -> ", "a.ham"},
        {"replaced with --yes",
         [](TempDir& d) {
             Picture(d / "a.png");
             std::ofstream(d / "a.ham") << "old";
         },
         {"export", "a.png", "--yes"},
         Outcome::Replaced,
         "a.ham (MESSAGE)",
         "a.ham"},
        {"refused to replace",
         [](TempDir& d) {
             Picture(d / "a.png");
             std::ofstream(d / "a.ham") << "old";
         },
         {"export", "a.png"},
         Outcome::RefusedToReplace,
         "a.ham MESSAGE",
         ""},
        {"damaged input",
         [](TempDir& d) {
             Picture(d / "a.png", 200, 150);
             const auto bytes = FileBytes(d / "a.png");
             std::ofstream(d / "a.png", std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
         },
         {"export", "a.png"},
         Outcome::DamagedInput,
         "a.png: ",
         ""},
        // The name puts the replace question's words into the module's
        // question about its extension: that question is still the
        // module's, and its default (Yes) writes the corrected name.
        {"a name with the replace question's words",
         [](TempDir& d) { Picture(d / "a.png"); },
         {"export", "a.png", "-o", "already exists.bmp"},
         Outcome::Done,
         "already exists.HAM",
         "already exists.HAM"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.before(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), kHam4q);
        const CommandResult result = RunCommand(args, dir.path().string());
        const int status = ham4q::host::OutcomeStatus(c.outcome);
        EXPECT_EQ(result.status, status) << c.name << ": expected " << status << ", got " << result.status << "\n"
                                         << result.err;
        std::string said = c.said;
        if (auto at = said.find("MESSAGE"); at != std::string::npos)
            said.replace(at, 7, ham4q::host::OutcomeOf(c.outcome).message);
        EXPECT_NE(result.err.find(said), std::string::npos) << c.name << ": expected \"" << said << "\" in\n"
                                                            << result.err;
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(dir / c.written)) << c.name << ": no " << c.written;
        }
    }
}

}  // namespace
