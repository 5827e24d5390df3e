// The fixtures of the command's end-to-end tests: the real ham4q
// command on real files in a temporary directory, held against the host
// library and netpbm's ILBM tools.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <zlib.h>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "host/hostlib/export_host.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "run_command.h"
#include "win16/backends.h"

namespace fs = std::filesystem;

namespace cli_testing {

const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";

inline void Spit(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Smooth ramps with a few hard coloured bars: the kind of picture HAM suits
// and where it fringes.
inline ham4q::imaging::RgbImage TestPicture(int width, int height) {
    ham4q::imaging::RgbImage image{width, height, std::vector<std::uint8_t>(3u * width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[3u * (static_cast<std::size_t>(y) * width + x)];
            p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>((x / 7 + y / 5) % 3 == 0 ? 230 : 40);
        }
    return image;
}

// How long a wait for a command to get somewhere may take: generous, as
// the processors may be shared with a whole build, and it ends as soon as
// the command is there.
constexpr std::chrono::seconds kPatience(120);

// Whether an export's temporary file for `target` is there: its encoding
// pass has started and its file is not in place yet.
inline bool HasTempFile(const fs::path& directory, const std::string& target) {
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind("." + target + ".", 0) == 0) return true;
    return false;
}

// Waits until the export's temporary file for `target` exists.
inline bool AwaitTempFile(const fs::path& directory, const std::string& target) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
        if (HasTempFile(directory, target)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Holds the command while its export writes the temporary file for
// `target`, with `signal` sent, then lets it go on: the signal comes while
// the export runs, however little of it is left.
inline bool SignalWhileWriting(RunningCommand& command, const fs::path& directory, const std::string& target,
                               int signal) {
    if (!HoldWhen(
            command.pid(), [&] { return HasTempFile(directory, target); }, kPatience))
        return false;
    command.Signal(signal);
    kill(command.pid(), SIGCONT);
    return true;
}

class Cli : public ::testing::Test {
  protected:
    fs::path WritePicture(const std::string& name, int width, int height) {
        std::string error;
        fs::path path = dir / name;
        EXPECT_TRUE(ham4q::imaging::WritePng(path.string(), TestPicture(width, height), error)) << error;
        return path;
    }
    CommandResult Ham4q(std::vector<std::string> args) {
        args.insert(args.begin(), kHam4q);
        return RunCommand(args, dir.path().string());
    }
    // Files in the directory other than the given ones (temporary files too).
    std::vector<std::string> Others(std::initializer_list<std::string> expected) {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
        }
        return others;
    }
    static int Shell(const std::string& command) { return std::system(command.c_str()); }

    TempDir dir;
};

// The arguments of a case, for its failure message.
inline std::string Spelled(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text.empty() ? "(no arguments)" : text;
}

// A HAM8 picture large enough that writing its preview takes a while.
inline void MakeLargeHam(const fs::path& directory) {
    std::string error;
    ASSERT_TRUE(ham4q::imaging::WritePng((directory / "src.png").string(), TestPicture(1280, 512), error)) << error;
    const CommandResult run = RunCommand({kHam4q, "export", "src.png", "-o", "q.ham", "--yes", "--quiet", "--mode",
                                          "pal-superhires-lace", "--encoder", "good", "--ham8"},
                                         directory.string());
    ASSERT_EQ(run.status, 0) << run.err;
}

// The command run with `arguments` under an address-space cap of
// `kilobytes`, in `directory`.
inline CommandResult UnderAddressCap(const fs::path& directory, long kilobytes, const std::string& arguments) {
    const std::string command = "ulimit -v " + std::to_string(kilobytes) + "; exec " + kHam4q + " " + arguments;
    return RunCommand({"/bin/sh", "-c", command}, directory.string());
}

// The least cap, in steps of 250 KB from 2000, under which the command
// starts at all; 0 when it starts under none below 200000.
inline long LeastStartingCap(const fs::path& directory) {
    for (long kilobytes = 2000; kilobytes < 200000; kilobytes += 250)
        if (UnderAddressCap(directory, kilobytes, "--version").status == 0) return kilobytes;
    return 0;
}

inline constexpr std::size_t kHeaderBytes = 168;

class CliFiles : public Cli {
  protected:
    // A shell command run in the test directory, with $HAM4Q the command.
    CommandResult ShellIn(const std::string& command) {
        return RunCommand({"/bin/sh", "-c", "HAM4Q=" + kHam4q + "; " + command}, dir.path().string());
    }
    bool IsHam(const fs::path& path, int width, int height) {
        std::error_code error;
        return fs::file_size(path, error) == kHeaderBytes + 12u * ((width + 15) / 16) * height;
    }
};

}  // namespace cli_testing
