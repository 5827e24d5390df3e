// End to end: the real ham4q command on real files in a temporary
// directory, held against the host library and netpbm's ILBM tools.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

namespace {

// HAM4Q_BUILD_DIR has to be a macro that expands to a string literal, since the preprocessed text
// joins it to "/ham4q" as two adjacent literals.
const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";

// Opening the stream empties a file that is already there, so tests can call this again in a loop
// to put a target back to its old bytes. Binary mode writes the bytes unchanged. The stream is a
// temporary, closed at the end of the statement, so the file is complete before a command is
// started on it.
void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Smooth ramps with a few hard coloured bars: the kind of picture HAM suits
// and where it fringes.
ham4q::host::RgbImage TestPicture(int width, int height) {
    // Three bytes a pixel, rows without padding. The 3u makes the product unsigned; the largest
    // picture asked for here, 6000 x 6000, takes 108,000,000 bytes.
    ham4q::host::RgbImage image{width, height, std::vector<std::uint8_t>(3u * width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cast widens y before it is multiplied by the width. With width 320, pixel x = 1
            // of row 2 starts at 3 * (2 * 320 + 1) = 1923.
            std::uint8_t* p = &image.pixels[3u * (static_cast<std::size_t>(y) * width + x)];
            // The ramp runs from 0 in the first column to 255 in the last: with width 320, x = 160
            // gives 255 * 160 / 319 = 127. The max keeps a picture one pixel wide from dividing by
            // zero, and the next line does the same for the height.
            p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
            // Blue comes in cells 7 pixels wide and 5 high, bright when the cell's column plus row
            // is a multiple of 3. In the top row, x = 0 to 6 gives 230, x = 7 to 20 gives 40, and
            // x = 21 gives 230 again, so neighbouring cells jump by 190.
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
bool HasTempFile(const fs::path& directory, const std::string& target) {
    // rfind with position 0 can match at the start of the name alone, so this is a starts-with
    // test. For "big.ham" it accepts ".big.ham.x" and not "big.ham" itself. Any suffix will do, so
    // a test that plants hidden files of that form beside the target cannot use this; TempFilesOf
    // has a narrower prefix.
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind("." + target + ".", 0) == 0) return true;
    return false;
}

// Waits until the export's temporary file for `target` exists.
bool AwaitTempFile(const fs::path& directory, const std::string& target) {
    // The steady clock is not moved by changes to the system time, so the limit holds however the
    // machine's clock is set meanwhile.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
        // The look comes before the sleep, so a file that is already there costs no wait. The 5 ms
        // is also about how late the caller may learn of the file.
        if (HasTempFile(directory, target)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Holds the command while its export writes the temporary file for
// `target`, with `signal` sent, then lets it go on: the signal comes while
// the export runs, however little of it is left.
bool SignalWhileWriting(RunningCommand& command, const fs::path& directory, const std::string& target, int signal) {
    // When the hold fails nothing has been sent to the command, and the caller asserts on the
    // false result. The predicate is the same test that AwaitTempFile polls, but here the command
    // is to be stopped when it holds.
    if (!HoldWhen(command.pid(), [&] { return HasTempFile(directory, target); }, kPatience)) return false;
    // A stopped process keeps such a signal pending until it is continued. Sending it before
    // SIGCONT therefore means it is already waiting when the command runs again; in the other
    // order the export could finish between the two calls.
    command.Signal(signal);
    kill(command.pid(), SIGCONT);
    return true;
}

// googletest makes a new fixture object for every test, so each test starts with its own directory
// and leaves no files to the next. The commands are run in that directory, which is why the tests
// can pass plain names such as pic.png.
class Cli : public ::testing::Test {
  protected:
    // The pixels depend on the size alone, so two calls with the same size give the same picture.
    // The check is an EXPECT because an ASSERT needs a function that returns void; after a failed
    // write the path is still returned and the test goes on.
    fs::path WritePicture(const std::string& name, int width, int height) {
        std::string error;
        fs::path path = dir / name;
        EXPECT_TRUE(ham4q::host::WritePng(path.string(), TestPicture(width, height), error)) << error;
        return path;
    }
    // The list is taken by value so that the program's path can be put in front without touching
    // the caller's list, which some tests use again for a second run.
    CommandResult Ham4q(std::vector<std::string> args) {
        args.insert(args.begin(), kHam4q);
        return RunCommand(args, dir.path().string());
    }
    // Files in the directory other than the given ones (temporary files too).
    std::vector<std::string> Others(std::initializer_list<std::string> expected) {
        // This reports what is there and was not expected, not the reverse: an expected file that
        // is missing goes unnoticed, so tests check for it separately. Subdirectories are listed
        // by name and not entered.
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
        }
        return others;
    }
    // The result is the raw wait status of std::system, so 0 means that the command exited with 0,
    // and other values are not plain exit codes. The shell runs in the test program's own
    // directory, so callers give full paths built from dir.
    static int Shell(const std::string& command) { return std::system(command.c_str()); }

    TempDir dir;
};

TEST_F(Cli, ExportWritesTheProposedNameThatIlbmtoppmReads) {
    WritePicture("pic.png", 320, 200);
    CommandResult run = Ham4q({"export", "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(dir / "pic.ham")) << run.err;
    // 168 bytes of header, then the uncompressed picture: 320 pixels are 40 bytes in one bit
    // plane, six planes make 240 bytes a row, and 200 rows make 48000. The whole file is 48168
    // bytes.
    EXPECT_EQ(fs::file_size(dir / "pic.ham"), 168u + 240u * 200u);
    EXPECT_EQ(Shell("ilbmtoppm " + (dir / "pic.ham") + " > " + (dir / "pic.ppm") + " 2>/dev/null"), 0);
    EXPECT_EQ(Others({"pic.png", "pic.ham", "pic.ppm"}), std::vector<std::string>{});
}

TEST_F(Cli, ExportGivesTheBytesTheHostLibraryMakes) {
    fs::path input = WritePicture("pic.png", 200, 120);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);

    std::string error;
    // The same export is now done inside the test program, without the command, so that any
    // difference in the bytes comes from what the command adds around the library.
    auto module = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
    ASSERT_TRUE(module) << error;
    win16::NonInteractiveOptions options;
    // The file name is typed into the dialog's edit field by script. It differs from pic.ham so
    // that both results exist side by side for the comparison at the end.
    options.dialogActions = {win16::TypeText(edt1, dir / "direct.ham")};
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
    auto image = ham4q::host::OpenImage(input.string(), error);
    ASSERT_TRUE(image) << error;
    ham4q::host::HostWindow window;
    ham4q::host::ExportRequest request;
    request.documentName = input.string();
    auto report = ham4q::host::RunExport(*module, window, *image, request);
    // The backend is taken out before the next assertion, because a failed ASSERT returns from the
    // test at once and would leave it set for later tests in this process.
    win16::SetUiBackend(nullptr);
    ASSERT_TRUE(report.completed) << report.result;
    EXPECT_EQ(FileText(dir / "pic.ham"), FileText(dir / "direct.ham"));
}

TEST_F(Cli, OutputOptionInterlaceAndAnotherExtension) {
    WritePicture("pic.png", 320, 200);
    fs::create_directory(dir / "out");
    CommandResult run = Ham4q({"export", "pic.png", "-o", "out/x.ham", "--interlace"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string file = FileText(dir / "out/x.ham");
    // This guards the reads below: file[34] must exist, and substr throws when its start lies
    // beyond the end of the string.
    ASSERT_GE(file.size(), 168u);
    // The FORM header takes 12 bytes and the BMHD chunk's own header 8, so the BMHD data starts at
    // 20. The x aspect is its byte 14, which gives offset 34.
    EXPECT_EQ(static_cast<unsigned char>(file[34]), 20) << "x aspect of an interlaced picture";
    // The length is passed to the string because a constructor from a plain literal would stop at
    // the first zero byte. The last byte is 04 here and 00 in the run with --no-interlace below:
    // it carries the interlace bit of the Amiga's view mode, beside 08 for HAM.
    EXPECT_EQ(file.substr(100, 4), std::string("\0\0\x08\x04", 4));

    // An extension other than HAM's is replaced and not refused: y.bmp becomes y.HAM, in capitals,
    // which matters on a file system that tells case apart.
    run = Ham4q({"export", "pic.png", "-o", "y.bmp", "--no-interlace"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("File extension: bmp was entered"), std::string::npos) << run.err;
    ASSERT_TRUE(fs::exists(dir / "y.HAM")) << run.err;
    EXPECT_EQ(FileText(dir / "y.HAM").substr(100, 4), std::string("\0\0\x08\x00", 4));
}

// view shows HAM6 as OCS does by default (17 times the top nibble of what
// ilbmtoppm gives) and, with --display aga, with ilbmtoppm's top nibbles
// (ilbmtoppm keeps a gun's low nibble where AGA repeats a HAM6 modify's);
// HAM8 only as AGA does, as ilbmtoppm does.
TEST_F(Cli, ViewAgreesWithIlbmtoppm) {
    WritePicture("pic.png", 96, 40);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);
    std::string ppm = dir / "pic.ppm";
    // These four steps are ASSERTs because the cases below read their files. The ILBM files come
    // from ppmtoilbm, so view has to read another program's output too, both packed and unpacked,
    // and not just what the export writes.
    ASSERT_EQ(Shell("pngtopnm " + (dir / "pic.png") + " > " + ppm + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("ppmtoilbm -ham6 " + ppm + " > " + (dir / "packed.ilbm") + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("ppmtoilbm -ham6 -nocompress " + ppm + " > " + (dir / "raw.ilbm") + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("ppmtoilbm -ham8 " + ppm + " > " + (dir / "ham8.ilbm") + " 2>/dev/null"), 0);
    struct Case {
        std::string file;
        std::vector<std::string> display;
        bool ocs;
    };
    // The cases cover the default display of both formats (OCS for HAM6, AGA for HAM8) and both
    // ways to write the option, "--display aga" and "--display=aga".
    const Case cases[] = {
        {"pic.ham", {}, true},          {"packed.ilbm", {}, true}, {"raw.ilbm", {"--display", "ocs"}, true},
        {"pic.ham", {"--display", "aga"}, false}, {"raw.ilbm", {"--display=aga"}, false}, {"ham8.ilbm", {}, false},
    };
    for (const auto& c : cases) {
        // All cases write the same shown.png, so from the second one on the file exists and --yes
        // is needed.
        std::vector<std::string> args = {"view", c.file, "-o", "shown.png", "--yes"};
        args.insert(args.end(), c.display.begin(), c.display.end());
        CommandResult run = Ham4q(args);
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_NE(run.out.find(c.ocs ? "as OCS shows it" : "as AGA shows it"), std::string::npos) << run.out;
        ASSERT_EQ(Shell("ilbmtoppm " + (dir / c.file) + " > " + (dir / "theirs.ppm") + " 2>/dev/null"), 0);
        std::string error;
        auto ours = ham4q::host::OpenImage(dir / "shown.png", error);
        auto theirs = ham4q::host::OpenImage(dir / "theirs.ppm", error);
        ASSERT_TRUE(ours && theirs) << error;
        ham4q::host::RgbImage expected = ham4q::host::ToRgb(*theirs);
        ham4q::host::RgbImage shown = ham4q::host::ToRgb(*ours);
        // OCS has four bits a gun. Shifting keeps the top nibble and 17 times a nibble repeats it
        // in both halves: 0xAB becomes 10, then 170, which is 0xAA, and 0xF0 becomes 255.
        if (c.ocs)
            for (auto& v : expected.pixels) v = static_cast<std::uint8_t>(17 * (v >> 4));
        // For HAM6 on AGA the low nibbles may differ between the two programs, so both pictures
        // are cut to their top nibbles before they are compared: 0xAB and 0xAA both become 10.
        // HAM8 is left out of this and has to match in all eight bits.
        if (!c.ocs && c.file != "ham8.ilbm")
            for (auto* image : {&expected, &shown})
                for (auto& v : image->pixels) v = static_cast<std::uint8_t>(v >> 4);
        EXPECT_TRUE(shown == expected) << c.file << (c.ocs ? " on OCS" : " on AGA");
    }
    CommandResult compare = Ham4q({"view", "pic.ham", "--compare", "pic.png", "-o", "shown.png", "--yes"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    EXPECT_NE(compare.out.find("PSNR"), std::string::npos) << compare.out;
    EXPECT_NE(compare.out.find("dB (OCS)"), std::string::npos) << compare.out;
    // A refused combination must be noticed before any output is made, which the check that x.png
    // does not exist confirms.
    CommandResult ocsHam8 = Ham4q({"view", "ham8.ilbm", "--display", "ocs", "-o", "x.png"});
    EXPECT_EQ(ocsHam8.status, 2);
    EXPECT_NE(ocsHam8.err.find("OCS has no HAM8"), std::string::npos) << ocsHam8.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    CommandResult unknown = Ham4q({"view", "pic.ham", "--display", "ecs"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--display needs ocs or aga"), std::string::npos) << unknown.err;
}

TEST_F(Cli, UnreadableInputsEndWithStatusTwoAndNoOutput) {
    // The seed is fixed and the standard defines the numbers that mt19937 gives, so the noise is
    // the same in every run and a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    fs::path good = WritePicture("good.png", 64, 64);
    std::string png = FileText(good);
    // A PNG whose header claims 40000 x 40000 pixels.
    std::string huge = png.substr(0, 33);
    // The 33 bytes kept are the 8-byte PNG signature and the whole IHDR chunk. Width and height
    // sit at 16 and 20, high byte first: 40000 is 0x9C40, stored as 00 00 9C 40. Both lie above
    // the limit of 32767 that the message must name.
    for (int at : {16, 20}) {
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = static_cast<char>(40000 >> 8),
        huge[at + 3] = static_cast<char>(40000 & 0xFF);
    }
    // A PNG chunk's checksum covers its type and data, here 4 + 13 = 17 bytes from offset 12, and
    // is stored high byte first at 29. It is worked out again because the size was changed; with
    // the old checksum the file could be refused as damaged before its size is looked at.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    // A 60-byte run-length BMP of 16384 x 16383 pixels, all left black by
    // an end of bitmap: 805 MB decoded.
    std::string bomb = "BM";
    // Fields of 4 bytes: 0x80001 is 1 plane and 8 bits; the last is the palette's one colour.
    for (std::uint32_t field : {60u, 0u, 58u, 40u, 16384u, 16383u, 0x80001u, 1u, 0u, 0u, 0u, 1u, 0u, 0u})
        for (int i = 0; i < 4; ++i) bomb += static_cast<char>(field >> (8 * i));
    // The header is "BM" and 14 fields of 4 bytes, 58 bytes in all, which is also the data offset
    // given in the third field. These two bytes are the run-length code for the end of the bitmap.
    // Each side is below 32767, so the limit on the sides does not catch this file; 60 bytes for
    // 268,419,072 pixels do.
    bomb += std::string("\0\x01", 2);
    struct Case {
        const char* name;
        std::string bytes;  // empty name content: a directory for "folder"
        const char* reason;
    } cases[] = {
        {"empty.png", "", "empty"},
        {"truncated.png", png.substr(0, png.size() / 2), "PNG"},
        {"noise.png", noise, ""},
        {"huge.png", huge, "32767"},
        {"bomb.bmp", bomb, "at most 1024 pixels a byte are read (a decompression bomb)"},
    };
    for (const auto& c : cases) Spit(dir / c.name, c.bytes);
    fs::create_directory(dir / "folder");
    // These two have no bytes to write, so they stand apart from the table: one path does not
    // exist and the other is a directory.
    std::vector<std::pair<std::string, std::string>> inputs = {{"missing.png", "No such file"},
                                                               {"folder", "directory"}};
    for (const auto& c : cases) inputs.emplace_back(c.name, c.reason);
    for (const auto& [name, reason] : inputs) {
        CommandResult run = Ham4q({"export", name});
        EXPECT_EQ(run.status, 2) << name << ": " << run.err;
        EXPECT_NE(run.err.find("ham4q: " + name + ": "), std::string::npos) << run.err;
        // An empty reason is found at position 0 of any string. For noise.png this line therefore
        // asks for nothing, and the status and the file name in the message are the real checks.
        EXPECT_NE(run.err.find(reason), std::string::npos) << name << ": " << run.err;
        std::string stem = fs::path(name).stem().string();
        EXPECT_FALSE(fs::exists(dir / (stem + ".ham"))) << name;
    }
    for (const auto& [name, reason] : inputs) {
        // The second loop gives view the files whose content is bad, and leaves out the two inputs
        // that have none.
        if (name == "folder" || name == "missing.png") continue;
        CommandResult run = Ham4q({"view", name});
        EXPECT_EQ(run.status, 2) << "view " << name << ": " << run.err;
    }
    // One check at the end covers both loops: no .ham, no preview and no temporary file may have
    // been left by any of the runs.
    EXPECT_EQ(Others({"good.png", "empty.png", "truncated.png", "noise.png", "huge.png", "bomb.bmp", "folder"}),
              std::vector<std::string>{});
}

TEST_F(Cli, MaxPixelsLimitsThePicturesRead) {
    WritePicture("good.png", 64, 64);
    // The whole text is compared for equality below, so under --quiet this line has to be all that
    // the command writes to standard error. Changing a word of the message means changing it here.
    const std::string refused = "ham4q: good.png: image is 64 x 64 pixels (4096); the command reads at most 4095 pixels "
                                "(--max-pixels raises it up to the module's 32767 x 32767)\n";
    CommandResult run = Ham4q({"export", "--quiet", "--max-pixels", "4095", "good.png"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, refused);
    EXPECT_FALSE(fs::exists(dir / "good.ham"));
    // The limit is inclusive: the 4096 pixels of a 64 x 64 picture are refused at 4095 and read at
    // 4096. This run also makes the good.ham that the view below needs.
    run = Ham4q({"export", "--quiet", "--max-pixels=4096", "good.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The message expected here names good.png, the picture given to --compare, so the limit has
    // to hold for that picture as well.
    run = Ham4q({"view", "good.ham", "-o", "shown.png", "--compare", "good.png", "--max-pixels", "4095"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, refused);
}

TEST_F(Cli, AnExistingTargetSurvivesARefusedOverwrite) {
    WritePicture("pic.png", 320, 200);
    Spit(dir / "pic.ham", "an earlier file");
    CommandResult run = Ham4q({"export", "pic.png"});
    // Status 1 stands for a target that may not be replaced, unlike the 2 for inputs that cannot
    // be read or options that are wrong.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("exists; --yes replaces it"), std::string::npos) << run.err;
    EXPECT_EQ(FileText(dir / "pic.ham"), "an earlier file");
    EXPECT_EQ(Others({"pic.png", "pic.ham"}), std::vector<std::string>{});

    run = Ham4q({"export", "pic.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::file_size(dir / "pic.ham"), 168u + 240u * 200u);
}

// The picture is large so that the encoding lasts long enough to be caught. --yes is needed
// because big.ham exists, and that file must come through the interrupted run unchanged.
TEST_F(Cli, CtrlCStopsALargeExportAndKeepsTheTarget) {
    WritePicture("big.png", 6000, 6000);
    Spit(dir / "big.ham", "keep me");
    RunningCommand command({kHam4q, "export", "big.png", "--yes"}, dir.path().string());
    ASSERT_TRUE(SignalWhileWriting(command, dir.path(), "big.ham", SIGINT))
        << "the export never reached its encoding pass";
    CommandResult run = command.Wait();
    // 130 is 128 + SIGINT (2), the status a shell gives for a command ended by that signal.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(FileText(dir / "big.ham"), "keep me");
    EXPECT_EQ(Others({"big.png", "big.ham"}), std::vector<std::string>{});
}

// --encoder loads the quality module and its flags set its controls: the
// header's planes, compression and annotation, and the BODY differs
// between qualities and dithering.
TEST_F(Cli, EncoderFlagsReachTheQualityModule) {
    WritePicture("pic.png", 320, 200);
    struct Case {
        std::vector<std::string> flags;
        int planes, compression;
    } cases[] = {
        {{"--encoder", "fast"}, 6, 0},
        {{"--encoder", "good"}, 6, 0},
        {{"--encoder", "best"}, 6, 0},
        {{"--encoder", "good", "--dither", "none"}, 6, 0},
        {{"--encoder", "good", "--display", "aga"}, 6, 0},
        {{"--encoder", "good", "--dither", "ordered"}, 6, 0},
        {{"--encoder", "good", "--ham8"}, 8, 0},
        {{"--encoder=fast", "--ham8", "--compress"}, 8, 1},
        {{"--encoder", "good", "--compress", "--dither=none"}, 6, 1},
    };
    // Equal bodies fall together in the set, so its size counts the different results. There are
    // nine cases, and the two that must agree, good with and without --display aga, leave eight.
    std::set<std::string> bodies;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export", "pic.png", "-o", "out.ham", "--yes", "--quiet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        CommandResult run = Ham4q(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string file = FileText(dir / "out.ham");
        ASSERT_GT(file.size(), 48u);
        // The BMHD data starts at byte 20; its ninth byte, at 28, is the number of planes and its
        // eleventh, at 30, the compression. The failure message reads flags[1], so a new case
        // needs at least two flags.
        EXPECT_EQ(static_cast<int>(file[28]), c.planes) << c.flags[1];
        EXPECT_EQ(static_cast<int>(file[30]), c.compression) << c.flags[1];
        EXPECT_NE(file.find("HAMX quality export"), std::string::npos);
        EXPECT_EQ(Shell("ilbmtoppm " + (dir / "out.ham") + " > /dev/null 2>&1"), 0);
        CommandResult view = Ham4q({"view", "out.ham", "-o", "out.png", "--yes", "--compare", "pic.png"});
        EXPECT_EQ(view.status, 0) << view.err;
        EXPECT_NE(view.out.find("PSNR"), std::string::npos) << view.out;
        // The header is cut off, so a setting that changes only a header field does not count as a
        // result of its own. With --compress the packed bytes differ from the plain ones even for
        // the same picture.
        bodies.insert(file.substr(file.find("BODY")));
    }
    // HAM6 shows the same levels on AGA as on OCS: --display aga gives
    // --encoder good's picture, every other setting its own.
    EXPECT_EQ(bodies.size(), std::size(cases) - 1) << "every setting gives its own picture";
    // HAM8 is always for AGA: saying so changes nothing.
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "a.ham", "--quiet", "--encoder", "good", "--ham8"}).status, 0);
    // a.ham and b.ham are compared whole, header included, so --display aga may not leave any
    // trace in a HAM8 file.
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "b.ham", "--quiet", "--encoder", "good", "--ham8", "--display", "aga"}).status, 0);
    EXPECT_EQ(FileText(dir / "a.ham"), FileText(dir / "b.ham"));
    // The quality module exports its four procedures, not the fixed-point
    // library.
    CommandResult info = Ham4q({"info", HAM4Q_BUILD_DIR "/HAMX.4QE"});
    // The name must be absent here, so the test is equality with npos, the reverse of the searches
    // in most other places.
    EXPECT_EQ(info.out.find("FIXMUL"), std::string::npos) << info.out;
    // Without --encoder the classic module writes its file, as before.
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "classic.ham", "--quiet"}).status, 0);
    // The quality module's annotation contains "HAMX", so its absence shows that the quality
    // module did not write this file.
    EXPECT_EQ(FileText(dir / "classic.ham").find("HAMX"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir / "classic.ham"), 168u + 240u * 200u);
}

// The five pictures differ in size, from 64 x 48 to 128 x 80, so outputs mixed up between parallel
// exports would show as different bytes.
TEST_F(Cli, ParallelJobsGiveTheSameFilesAsOneAtATime) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        WritePicture(names.back(), 64 + 16 * i, 48 + 8 * i);
    }
    std::vector<std::string> args = {"export", "--quiet"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(Ham4q(args).status, 0);
    std::vector<std::string> sequential;
    for (int i = 0; i < 5; ++i) {
        fs::path out = dir / ("p" + std::to_string(i) + ".ham");
        sequential.push_back(FileText(out));
        // The first run's file is read and then removed, because the parallel run has no --yes and
        // would refuse to replace it. A file found after that run must therefore be the new one.
        fs::remove(out);
    }
    args.insert(args.end(), {"--jobs", "4"});
    CommandResult run = Ham4q(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FileText(dir / ("p" + std::to_string(i) + ".ham")), sequential[static_cast<std::size_t>(i)]) << i;
}

TEST_F(Cli, UsageErrorsAndModuleCommands) {
    // Most cases name files such as a.png that this test never creates. The texts expected are
    // about the options, so these have to be checked before an input is opened. The bound
    // 1073676289 is 32767 * 32767, and the table tries 1073676290, one above it.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;  // in standard output or standard error
    } cases[] = {
        {{}, 2, "usage"},
        {{"export"}, 2, "no input"},
        {{"export", "a.png", "b.png", "-o", "x.ham"}, 2, "-o takes one input"},
        {{"export", "a.png", "--jobs", "0"}, 2, "--jobs"},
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
        {{"export", "a.png", "--ham8"}, 2, "--ham8, --dither and --compress need --encoder"},
        {{"export", "a.png", "--compress"}, 2, "need --encoder"},
        {{"export", "a.png", "--dither", "fs"}, 2, "need --encoder"},
        {{"--module", HAM4Q_BUILD_DIR "/HAM.4QE", "export", "a.png", "--encoder", "good"}, 2,
         "cannot go with --module"},
        {{"export", "a.png", "--encoder", "perfect"}, 2, "--encoder needs fast, good or best"},
        {{"export", "a.png", "--encoder"}, 2, "--encoder needs fast, good or best"},
        {{"export", "a.png", "--display", "aga"}, 2, "--display needs --encoder"},
        {{"export", "a.png", "--encoder", "good", "--display", "ecs"}, 2, "--display needs ocs or aga"},
        {{"export", "a.png", "--encoder", "good", "--ham8", "--display=ocs"}, 2, "OCS has no HAM8"},
        {{"export", "a.png", "--encoder", "good", "--dither", "random"}, 2, "--dither needs none, fs, ordered, sierra"},
        {{"export", "a.png", "--encoder", "good", "--dither-strength", "60"}, 2, "--dither-strength needs 100, 75, 50 or 25"},
        {{"export", "a.png", "--dither-strength", "50"}, 2, "need --encoder"},
        {{"export", "a.png", "--encoder", "good", "--ham8=1"}, 2, "--ham8 takes no value"},
        {{"export", "--help"}, 0, "--encoder Q"},
        {{"export", "--help"}, 0, "--threads N      threads for each export, 0 to 32"},
        {{"view", "--help"}, 0, "photo.ham -> photo.ham.png"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "Amiga HAM Kelvo quality export plugin"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "menu entry:   Amiga HAM Quality..."},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "OriginalFilename  HAMX.4QE"},
        {{"info", HAM4Q_BUILD_DIR "/HAMX.4QE"}, 0, "    4  IOHOOKPROC\n  init LibMain"},
        {{"--module", HAM4Q_BUILD_DIR "/HAMX.4QE", "about"}, 0, "Amiga HAM Quality Export V 1.0"},
    };
    for (const auto& c : cases) {
        CommandResult run = Ham4q(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Both outputs are joined before the search, so a case can expect help on standard output
        // or a complaint on standard error in the same field. The status is what tells the two
        // apart.
        EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.out << run.err;
    }
}

}  // namespace

namespace {

// The header length of the files whose size IsHam checks; the tests above write the same 168 in
// place.
constexpr std::size_t kHeaderBytes = 168;

class CliFiles : public Cli {
  protected:
    // A shell command run in the test directory, with $HAM4Q the command.
    CommandResult ShellIn(const std::string& command) {
        // The assignment is a command of its own, ended by the semicolon. Written as a prefix to
        // the command it would come too late, as the shell expands $HAM4Q on that line before the
        // assignment takes effect.
        return RunCommand({"/bin/sh", "-c", "HAM4Q=" + kHam4q + "; " + command}, dir.path().string());
    }
    // This compares the size and does not look at the content. A plane's row is rounded up to
    // whole 16-pixel words of 2 bytes, and six planes give the 12: 32 x 16 makes 168 + 12 * 2 * 16
    // = 552 bytes. For a missing file file_size returns the largest value instead of throwing, so
    // the result is false.
    bool IsHam(const fs::path& path, int width, int height) {
        std::error_code error;
        return fs::file_size(path, error) == kHeaderBytes + 12u * ((width + 15) / 16) * height;
    }
};

TEST_F(CliFiles, OutputNamesAndTheirRefusals) {
    WritePicture("p.png", 32, 16);
    WritePicture("trip.day1.png", 32, 16);
    WritePicture("trip.day2.png", 32, 16);
    // The copy still holds PNG bytes. What matters in its cases is the name: p.png and p.bmp both
    // lead to p.ham.
    fs::copy_file(dir / "p.png", dir / "p.bmp");
    fs::copy_file(dir / "p.png", dir / "-dash.png");
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "folder");
    // 251 letters and ".ham" make 255 bytes, the longest file name the usual Linux file systems
    // take. A temporary name made by adding to the whole target name would not fit, yet this
    // export has to succeed.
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
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
        // A case with an empty message passes this line whatever was printed; its status and its
        // written files carry the test.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        for (const auto& name : c.written) {
            EXPECT_TRUE(IsHam(dir / name, 32, 16)) << name << ": " << run.err;
            // Outputs are removed as soon as they are checked, so every case meets the same
            // directory and the list of allowed names below need not change.
            fs::remove(dir / name);
        }
        EXPECT_EQ(Others({"p.png", "p.bmp", "-dash.png", "trip.day1.png", "trip.day2.png", "sub", "folder"}),
                  std::vector<std::string>{})
            << c.args[0];
    }
    // Others does not look inside sub, so anything left there by the case with the backslash path
    // would show up here alone.
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// An export never writes over a picture it reads, however the output
// reaches it; nothing is exported and every input stays as it was.
TEST_F(CliFiles, AnInputIsNeverAnOutput) {
    WritePicture("p.png", 32, 16);
    fs::copy_file(dir / "p.png", dir / "pic.ham");  // a PNG that happens to be named .ham
    fs::create_symlink("p.png", dir / "link.ham");
    // A hard link is a second name for the same file, with no link to follow, so comparing paths
    // cannot find it out; the file's identity has to be compared.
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
    // The case with hard.bmp needs this link: the module would write hard.HAM for that name, so
    // the check has to be made on the final name and not on the one given.
    fs::create_hard_link(dir / "p.png", dir / "hard.HAM");
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, 2) << c.args[0] << " " << run.err;
        EXPECT_NE(run.err.find(c.message + "; give another -o; nothing was exported"), std::string::npos)
            << run.err;
        // All five names lead to the picture's bytes, through a copy, a symbolic link or a hard
        // link, so a write through any of them would show here.
        for (const char* name : {"p.png", "pic.ham", "link.ham", "hard.ham", "hard.HAM"})
            EXPECT_EQ(FileText(dir / name), picture) << name;
        // The list has no p.ham. In the case with two inputs p.png could be exported by itself,
        // but one refused output must stop the whole run.
        EXPECT_EQ(Others({"p.png", "pic.ham", "link.ham", "hard.ham", "hard.HAM"}), std::vector<std::string>{});
    }
    CommandResult run = Ham4q({"export", "p.png", "-o", "-"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("-o -: standard output is not supported"), std::string::npos) << run.err;
    // The same name given with another extension: the module writes p.HAM,
    // and the message says so rather than inviting --yes to replace p.png.
    run = Ham4q({"export", "p.png", "-o", "p.png"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("p.png exists; --yes writes " + (dir / "p.HAM") + " instead and leaves " +
                           (dir / "p.png") + " as it is"),
              std::string::npos)
        << run.err;
    run = Ham4q({"export", "p.png", "-o", "p.png", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    // With --yes the run succeeds, and p.png must still hold the picture: the option permits p.HAM
    // to be written, not the input to be replaced.
    EXPECT_EQ(FileText(dir / "p.png"), picture);
    EXPECT_TRUE(IsHam(dir / "p.HAM", 32, 16));
}

TEST_F(CliFiles, LongInputPathsClosedInputAndPictureOnStandardInput) {
    fs::path deep = dir.path();
    // Three directories with names of 100 letters give a path of more than 300 bytes, while every
    // single name stays within the 255 that a file system allows.
    for (int i = 0; i < 3; ++i) deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    fs::path input = deep / "p.png";
    fs::copy_file(WritePicture("p.png", 32, 16), input);
    // If the path were shorter the test would pass without trying a long one, so the length is
    // asserted before the command runs.
    ASSERT_GT(input.string().size(), 255u);
    CommandResult run = Ham4q({"export", input.string(), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsHam(deep / "p.ham", 32, 16)) << "the output goes beside the input";
    EXPECT_FALSE(fs::exists(dir / "p.ham"));

    // With standard input closed, descriptor 0 is free and the next file the command opens may get
    // it. Code that takes 0 for standard input, or for no file, would go wrong here.
    run = ShellIn("$HAM4Q export p.png -o closed.ham --quiet <&-");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsHam(dir / "closed.ham", 32, 16)) << "standard input closed: " << run.err;

    run = ShellIn("$HAM4Q export - -o piped.ham --quiet < p.png");
    EXPECT_EQ(run.status, 0) << run.err;
    // The same picture read by name and through a pipe must give the same bytes, so the file may
    // not depend on where the picture came from.
    EXPECT_EQ(FileText(dir / "piped.ham"), FileText(dir / "closed.ham"));

    fs::create_directory(dir / "gone");
    // The shell enters the directory and then removes it, so the command starts with no valid
    // current directory. The input has a full path and can be read; the relative rel.ham is what
    // cannot be resolved.
    run = ShellIn("cd gone && rmdir ../gone && $HAM4Q export " + (dir / "p.png") + " -o rel.ham");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("current directory"), std::string::npos) << run.err;
}

TEST_F(CliFiles, ReplacingKeepsPermissionsLinksAndRefusesOddTargets) {
    WritePicture("p.png", 32, 16);
    Spit(dir / "private.ham", "old");
    // The old file is open to its owner alone. The check after the export makes sure that
    // replacing it does not give others access.
    fs::permissions(dir / "private.ham", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Ham4q({"export", "p.png", "-o", "private.ham", "--yes", "--quiet"}).status, 0);
    EXPECT_TRUE(IsHam(dir / "private.ham", 32, 16));
    EXPECT_EQ(fs::status(dir / "private.ham").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(dir / "real");
    Spit(dir / "real/target.ham", "old");
    // A relative link is resolved from the directory that holds it, so the text has no path to dir
    // in front.
    fs::create_symlink("real/target.ham", dir / "link.ham");
    CommandResult run = Ham4q({"export", "p.png", "-o", "link.ham", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The link must still be a link and the file behind it the new one. Renaming a finished file
    // onto link.ham itself would put a plain file in the link's place and leave target.ham old.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ham"));
    EXPECT_TRUE(IsHam(dir / "real/target.ham", 32, 16));

    // A plain open of a FIFO for writing waits until somebody reads, and nobody does here. The
    // command has to look at the type of the target first, or this test would hang.
    ASSERT_EQ(mkfifo((dir / "pipe.ham").c_str(), 0600), 0);
    run = Ham4q({"export", "p.png", "-o", "pipe.ham", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("pipe.ham: not a regular file"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.ham"));
    EXPECT_EQ(Others({"p.png", "private.ham", "real", "link.ham", "pipe.ham"}), std::vector<std::string>{});
}

TEST_F(CliFiles, ViewNeverReplacesWithoutYesNorItsOwnInputs) {
    WritePicture("pic.png", 32, 16);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);
    const std::string picture = FileText(dir / "pic.png"), ham = FileText(dir / "pic.ham");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"view", "pic.ham", "-o", "pic.png"}, 1, "pic.png exists; --yes replaces it"},
        {{"view", "pic.ham", "--compare", "pic.png", "-o", "pic.png", "--yes"}, 2, "is the file being read"},
        {{"view", "pic.ham", "-o", "pic.ham", "--yes"}, 2, "is the file being read"},
        {{"view", "pic.ham", "-o", "shown.jpg", "--yes"}, 2, "shown.jpg: view writes PNG; give a name ending in .png"},
        {{"view", "pic.ham", "-o", "-"}, 2, "-: standard output is not supported"},
    };
    // After every refusal both files are compared with the bytes read at the start, so a case that
    // damages one is named by its own message and does not surface in a later case.
    for (const auto& c : cases) {
        CommandResult run = Ham4q(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(FileText(dir / "pic.png"), picture);
        EXPECT_EQ(FileText(dir / "pic.ham"), ham);
        EXPECT_EQ(Others({"pic.png", "pic.ham"}), std::vector<std::string>{});
    }
    // The default preview of the file an export made never names the
    // picture it was made from, --yes or not.
    CommandResult run = Ham4q({"view", "pic.ham", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("pic.ham.png: 32 x 16"), std::string::npos) << run.out;
    EXPECT_EQ(FileText(dir / "pic.png"), picture) << "the source picture was replaced";
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the three characters
    // from position 1 tell that a PNG was written.
    EXPECT_EQ(FileText(dir / "pic.ham.png").substr(1, 3), "PNG");

    Spit(dir / "preview.png", "old");
    fs::permissions(dir / "preview.png", fs::perms::owner_read | fs::perms::owner_write);
    run = Ham4q({"view", "pic.ham", "-o", "preview.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileText(dir / "preview.png").substr(1, 3), "PNG");
    EXPECT_EQ(fs::status(dir / "preview.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The ending .PNG has to be accepted like .png. No --yes is needed, as the file does not exist
    // yet.
    EXPECT_EQ(Ham4q({"view", "pic.ham", "-o", "UPPER.PNG"}).status, 0);
    EXPECT_EQ(Others({"pic.png", "pic.ham", "pic.ham.png", "preview.png", "UPPER.PNG"}), std::vector<std::string>{});
}

// Files that other tools keep beside a target are the user's: an export
// or a preview that replaces the target leaves them alone.
TEST_F(CliFiles, FilesBesideTheTargetThatAreNotOursStay) {
    WritePicture("photo.png", 32, 16);
    Spit(dir / "photo.ham", "old");
    Spit(dir / "preview.png", "old");
    // These names begin like an export's temporary files, a dot, the target and another dot, but
    // lack the "ham4q-" that follows in the command's own. Two of them end in six characters, the
    // form mkstemp gives, so cleaning up by the general shape of a name would delete them.
    const char* others[] = {".photo.ham.backup", ".photo.ham.abcdef", ".preview.png.backup", ".preview.png.Q1w2E3"};
    for (const char* name : others) Spit(dir / name, "data");
    CommandResult run = Ham4q({"export", "photo.png", "--yes", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Ham4q({"view", "photo.ham", "-o", "preview.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : others) EXPECT_EQ(FileText(dir / name), "data") << name;
}

TEST_F(CliFiles, SignalsStopAnExportAndLeaveNothing) {
    WritePicture("big.png", 3000, 3000);
    for (int signal : {SIGTERM, SIGHUP}) {
        // The target is written anew in each round, so that the second signal is tested against a
        // known old file and not against what the first round left.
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
        // Close-on-exec keeps the write end from staying open in the command. If the command held
        // a copy, closing the one here would never give it an end of input.
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        RunningCommand command({kHam4q, "export", "-", "-o", "s.ham"}, dir.path().string(), input[0]);
        close(input[0]);
        // Until the command has its handler, the signal's default action would end it without the
        // message checked below, so the test waits for that first.
        EXPECT_TRUE(command.HandlesWithin(signal, kPatience));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reading by now
        command.Signal(signal);
        // The write end is still open at this point, so the end of the input cannot be what
        // stopped the command; the signal must have done it. The answer is kept and checked after
        // the cleanup.
        const bool stopped = command.EndsWithin(std::chrono::seconds(3));
        // A command that ignored the signal now reaches the end of its input, so the Wait below
        // can return and the test fails with a message instead of hanging.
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
    // The kernel keeps this list by thread. The main thread's id equals the process id, hence the
    // number twice, and children started by other threads are not in it. When the process is gone
    // the file cannot be opened and the result is empty.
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
        // The child may end while its descriptors are being looked at. With the error code a
        // vanished directory gives no entries instead of an exception, and the next child is
        // tried.
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            // The links under /proc/<pid>/fd lead to the open files, which ties a temporary file
            // to the process that writes it; a listing of the directory could not say whose it is.
            // A descriptor closed in the meantime gives an error and is skipped.
            const fs::path file = fs::read_symlink(fd.path(), error);
            if (error || file.filename().string().rfind("." + target + ".ham4q-", 0) != 0) continue;
            struct stat written {};
            if (stat(file.c_str(), &written) == 0 && written.st_size > 0) return child;
        }
    }
    // Callers must test for 0 before sending a signal, because kill with process id 0 signals the
    // caller's whole process group, the test program included.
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
    while (!waiting.empty() && std::chrono::steady_clock::now() < until) {
        // The loop erases from the set while it walks through it. erase returns the next element,
        // so the iterator is advanced by hand only when no child was found for the name.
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
    // This is an EXPECT so that the test goes on after a failure: exports that are already stopped
    // still have to be continued and waited for below, or they would stay behind.
    EXPECT_TRUE(waiting.empty()) << "not every export reached its encoding pass";
    // SIGKILL cannot be caught, so the parent has no chance to pass anything on to its exports.
    // They have to learn of its end by themselves.
    command.Signal(SIGKILL);
    // Waiting here makes sure that the parent is gone before any export runs again; otherwise one
    // might go on for a while under a living parent.
    command.Wait();
    for (pid_t child : exports) kill(child, SIGCONT);
    for (pid_t child : exports) {
        int status = 0;
        // waitpid works here although these are the command's children: the subreaper setting
        // above hands them to this process when their parent dies. Without it the call would fail,
        // as they would go to another process.
        EXPECT_EQ(waitpid(child, &status, 0), child);
        // WIFEXITED asks for an exit of the export's own, with status 143 (128 + 15). An export
        // killed outright by the signal would fail this, since it would have had no chance to
        // clean up.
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
        // This follows from how many exports were running when the signal came. One at a time,
        // a.png is interrupted and b.png and c.png are left; two at once, a.png and b.png are
        // interrupted and c.png alone is left.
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
            // Without --jobs it is the command's own process that is held. With --jobs the exports
            // are child processes, so the other branch has to find and hold those.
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
                // The child was seen writing a moment ago but still ran on. HoldWhen therefore
                // tests for the temporary file again while holding it, and a child that has got
                // past that point counts as a failure.
                if (child == 0 || !HoldWhen(child, [&] { return HasTempFile(dir.path(), target); }, kPatience)) {
                    // The failure is recorded and the loop left, without returning from the test,
                    // so that an export already held is still continued below.
                    ADD_FAILURE() << target << " never reached its encoding pass";
                    break;
                }
                held.push_back(child);
            }
            command.Signal(SIGTERM);
            const auto until = std::chrono::steady_clock::now() + kPatience;
            for (pid_t child : held) {
                // The signal went to the parent alone. A held child cannot act on it, so it stays
                // pending there, which shows that the parent has passed it on. Continuing the
                // child earlier could let its export finish first.
                while (!SignalPending(child, SIGTERM) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                kill(child, SIGCONT);
            }
        }
        CommandResult run = command.Wait();
        EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
        EXPECT_NE(run.err.find("ham4q: a.png: interrupted; nothing was written"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ham4q: " + c.undone + ": interrupted; nothing was written"), std::string::npos)
            << run.err;
        // No .ham file is on the list: neither the interrupted exports nor the ones that were not
        // begun may have written their target.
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
        // This loop has no sleep on purpose of timing: it ends as soon as the first child is seen,
        // when the parent may still have others of the six to start. A pause would let it finish
        // starting them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ChildrenOf(command.pid()).empty() && std::chrono::steady_clock::now() < until) {
        }
        command.Signal(SIGTERM);
        CommandResult result = command.Wait();
        EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(FileText(dir / ("p" + std::to_string(i) + ".ham")), "keep me") << "run " << run << ", p" << i;
        // The allowed names are built in a loop, and Others takes an initializer list, which
        // cannot be filled at run time, so the search is written out here.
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
    // One undisturbed export gives the time scale, so the signals below fall near the end on a
    // fast machine and on a slow one. The same run supplies the complete file to compare with.
    const auto duration = std::chrono::steady_clock::now() - started;
    const std::string complete = FileText(dir / "whole.ham");
    constexpr int kRuns = 16;
    int replaced = 0;
    for (int run = 0; run < kRuns; ++run) {
        Spit(dir / "p.ham", "keep me");
        RunningCommand command({kHam4q, "export", "p.png", "--yes", "--quiet"}, dir.path().string());
        // In whole percent of the measured time: 80 in run 0, 80 + 320 / 16 = 100 in run 8, and 80
        // + 600 / 16 = 117 in run 15. The signals thus spread over the last fifth of an export and
        // a little beyond it.
        std::this_thread::sleep_for(duration * (80 + 40 * run / kRuns) / 100);
        EXPECT_TRUE(command.HandlesWithin(SIGTERM, kPatience));
        command.Signal(SIGTERM);
        CommandResult result = command.Wait();
        const std::string target = FileText(dir / "p.ham");
        // The file on the disk decides which outcome is expected, and the status and message must
        // agree with it. Anything but the complete new file or the untouched old one fails in the
        // other branch.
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
    // How many runs got as far as the new file depends on timing, so the number goes into the test
    // report and is not checked.
    RecordProperty("replaced", replaced);
}

// The temporary files of exports to `target` that exist now.
int TempFilesOf(const fs::path& directory, const std::string& target) {
    int count = 0;
    // The prefix includes "ham4q-", so other hidden files beside the target are not counted.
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
    // The pictures differ in height, so the two results differ in length and the target's bytes
    // tell which export wrote them.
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
        // An empty duration asks whether a command has ended without waiting for it. The loop
        // stops when both have ended, as two temporary files can then no longer appear.
        while (!together && std::chrono::steady_clock::now() < until && !(a.EndsWithin({}) && b.EndsWithin({})))
            together = TempFilesOf(dir.path(), "t.ham") == 2;
        CommandResult ra = a.Wait(), rb = b.Wait();
        const std::string target = FileText(dir / "t.ham");
        EXPECT_TRUE(target == first || target == second) << "run " << run;
        // If the two files were never seen at once, one export may have begun after the other was
        // done. Replacing its result is then correct and both may succeed, so the checks below do
        // not apply.
        if (!together) continue;
        ++contended;
        EXPECT_FALSE(ra.status == 0 && rb.status == 0) << "run " << run << ": both exports reported success";
        // The target must hold the picture of the export that reported success: a.png's if a ended
        // with 0, otherwise b.png's.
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

// The most threads a process had while it ran, from its task list.
std::size_t MostThreads(RunningCommand& command) {
    // The figure comes from repeated looks at /proc, where each thread has a directory under task,
    // so a short peak can be missed. It suits a check that a limit is kept, not one that a number
    // was reached. Call it before Wait, while the process still runs.
    std::size_t most = 0;
    const fs::path tasks = "/proc/" + std::to_string(command.pid()) + "/task";
    while (!command.EndsWithin({})) {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(tasks, error); !error && it != fs::directory_iterator(); it.increment(error))
            ++count;
        most = std::max(most, count);
    }
    return most;
}

// One limit for both modules: a number of threads above it in
// HAM4Q_THREADS is taken as the limit, with a warning, and so is no number.
TEST_F(CliFiles, BothModulesKeepToOneThreadLimit) {
    WritePicture("p.png", 1200, 1200);
    struct Case {
        const char* value;
        std::vector<std::string> flags;
        std::size_t most;  // threads beside the command's own
        const char* warning;
    } cases[] = {
        {"64", {}, 32, "HAM4Q_THREADS=64 is more than 32; each export takes 32"},
        {"64", {"--encoder", "good"}, 32, "HAM4Q_THREADS=64 is more than 32"},
        {"abc", {}, 32, "HAM4Q_THREADS=abc is not a number from 0 to 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.flags.empty() ? "" : " --encoder"));
        // The variable is set in the test program's own environment, which the command inherits
        // when it starts, and removed right after so that later commands do not get it.
        setenv("HAM4Q_THREADS", c.value, 1);
        std::vector<std::string> args = {kHam4q, "export", "p.png", "--yes", "--quiet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        RunningCommand command(args, dir.path().string());
        unsetenv("HAM4Q_THREADS");
        const std::size_t most = MostThreads(command);
        CommandResult run = command.Wait();
        EXPECT_EQ(run.status, 0) << run.err;
        // One is added for the command's main thread, so up to 33 threads may be seen at a limit
        // of 32.
        EXPECT_LE(most, c.most + 1);
        RecordProperty(std::string("most threads, ") + c.value + (c.flags.empty() ? "" : " --encoder"),
                       static_cast<int>(most));
        // The warning must appear although --quiet is given.
        EXPECT_NE(run.err.find("ham4q: warning: " + std::string(c.warning)), std::string::npos) << run.err;
    }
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
            // There is no event to wait for at this point, so a short fixed sleep is used. If the
            // export is further along by then, the checks below still hold.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            ASSERT_TRUE(AwaitTempFile(dir.path(), "big.ham"));
            std::this_thread::sleep_for(point.afterTempFile);
        }
        command.Signal(SIGKILL);
        command.Wait();
        const std::string target = FileText(dir / "big.ham");
        // Both outcomes are allowed because the kill may come before or after the target is
        // replaced. A file of any other content would mean that the new one was written in place.
        EXPECT_TRUE(target == "keep me" || target == complete) << target.size() << " bytes";
        CommandResult next = Ham4q({"export", "big.png", "--yes", "--quiet"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(FileText(dir / "big.ham"), complete);
        EXPECT_EQ(Others({"big.png", "big.ham", "whole.ham"}), std::vector<std::string>{})
            << "the killed export's temporary file is removed by the next one";
    }
}

}  // namespace

namespace {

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
        {"export pic.png -o old.ham --yes --quiet", "old.ham",
         {"Disk error. Cannot continue.", "old.ham: " + std::string(std::strerror(EFBIG))}},
        {"view pic.ham -o old.png --yes", "old.png", {std::strerror(EFBIG), "old.png: cannot write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // 4 KB: the header fits, the picture does not.
        CommandResult run = RunCommand({"/bin/sh", "-c", "ulimit -f 8; exec " + kHam4q + " " + c.arguments},
                                       dir.path().string());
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
    // A binary PPM is a short text header followed by the raw pixels. The 2000 x 1500 picture is
    // thus a file of about 9 MB, and the 640 x 400 one of 768,000 bytes.
    auto writePpm = [&](const std::string& name, int width, int height) {
        const auto picture = TestPicture(width, height);
        Spit(dir / name, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
                             std::string(picture.pixels.begin(), picture.pixels.end()));
    };
    writePpm("big.ppm", 2000, 1500);
    writePpm("mid.ppm", 640, 400);
    auto underCap = [&](long kilobytes, const std::string& arguments) {
        const std::string command = "ulimit -v " + std::to_string(kilobytes) + "; exec " + kHam4q + " " + arguments;
        return RunCommand({"/bin/sh", "-c", command}, dir.path().string());
    };
    // How much address space the program needs just to start depends on the machine and its
    // libraries, so it is found by trying: from 2000 KB up in steps of 250 until --version works.
    // The assertion ends the search if nothing below 200000 KB is enough.
    long least = 2000;
    while (underCap(least, "--version").status != 0) {
        least += 250;
        ASSERT_LT(least, 200000) << "the command does not start under any cap";
    }
    const std::string old = "the user's old file";
    const std::string cases[] = {
        "export big.ppm -o old.ham --yes --quiet",
        "export mid.ppm -o old.ham --yes --quiet --encoder good --threads 8",
        "export mid.ppm -o old.ham --yes --quiet --encoder good --ham8 --dither ordered --compress --threads 3",
    };
    for (const std::string& arguments : cases) {
        int outOfMemory = 0, done = 0;
        // The caps grow roughly by doubling, from just enough to start to 64000 KB more, so that
        // memory runs out at different places in the export.
        for (const long extra : {0, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000}) {
            SCOPED_TRACE(arguments + " under " + std::to_string(least + extra) + " KB");
            // The target is restored for each cap, since a run that succeeded has replaced it.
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
        // Both outcomes must occur for each command line. If none ran out of memory the caps were
        // too wide to test anything, and if none finished the failures might have another cause.
        EXPECT_GT(outOfMemory, 0) << arguments;
        EXPECT_GT(done, 0) << arguments;
    }
}

}  // namespace

// The command and its modules find their libraries beside themselves and
// in the system's places, never in the directory they are run from: a
// library planted there (here: files that are no libraries at all, under
// the names of those the command loads) is not loaded.
TEST_F(Cli, LibrariesInTheCurrentDirectoryAreNotLoaded) {
    WritePicture("pic.png", 64, 48);
    // The files hold plain text, so a loader that picked one up would find no valid library and
    // the command would fail to run. Success below therefore shows that they were passed over.
    for (const char* name : {"libc.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libm.so.6", "libpng16.so.16",
                             "libjpeg.so.62", "libgif.so.7", "libz.so.1"})
        std::ofstream(dir / name) << "not a library\n";
    for (const char* module : {"HAM.4QE", "HAMX.4QE"}) {
        SCOPED_TRACE(module);
        // Both modules write the same pic.ham, so the second round needs --yes.
        const CommandResult run = Ham4q({"--module", HAM4Q_BUILD_DIR "/" + std::string(module), "export", "pic.png",
                                         "-o", "pic.ham", "--yes", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::exists(dir / "pic.ham"));
    }
}
