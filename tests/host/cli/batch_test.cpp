// `ham4q export` over a folder run more than once: IFF ILBM inputs and
// --skip-existing skip, --output-dir, the summary's lines and the statuses
// of a mixed batch; `view --compare` with the export's own scaling; the
// command's messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "run_command.h"

namespace fs = std::filesystem;
using ham4q::imaging::RgbImage;

namespace {

// HAM4Q_BUILD_DIR must be a string literal given at compile time, because it is joined to "/ham4q"
// by literal concatenation; the tests run the built program, not a function linked into them.
const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";

// Red rises from left to right, green from top to bottom, and blue alternates between 60 and 200
// in cells 5 pixels wide and 3 high. The result depends on the size alone, so two calls with the
// same size give the same picture.
RgbImage Ramp(int width, int height) {
    RgbImage image{width, height, std::vector<std::uint8_t>(3u * width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels lie row after row, three bytes each, with no padding. At width 64 the pixel x
            // = 2, y = 1 starts at 3 * (1 * 64 + 2) = 198.
            std::uint8_t* p = &image.pixels[3u * (static_cast<std::size_t>(y) * width + x)];
            // The max(1, ...) keeps a picture one pixel wide or high from dividing by zero. At
            // width 64, x = 0 gives 0, x = 32 gives 129 and x = 63 gives 255.
            p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
            // At y = 0, x = 4 gives 0 and so 60, and x = 5 gives 1 and so 200; at x = 5, y = 3 the
            // sum is 2, which is 60 again.
            p[2] = static_cast<std::uint8_t>((x / 5 + y / 3) % 2 ? 200 : 60);
        }
    return image;
}

// Splits at '\n' and drops it. A newline at the end adds no empty last line, empty text gives no
// lines, and a blank line in the middle stays as an empty string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Batch : public ::testing::Test {
  public:  // the table's set-ups reach them
    // The assertion inside returns from this helper alone: after a failed write the test is marked
    // as failed, but the caller carries on with its next statement.
    void Picture(const std::string& name, int width = 64, int height = 48) {
        std::string error;
        ASSERT_TRUE(ham4q::imaging::WritePng(dir / name, Ramp(width, height), error)) << error;
    }
    // A PNG cut in its pixel data: damaged.
    void Damaged(const std::string& name) {
        Picture(name, 200, 150);
        // The bytes must be read before the next statement, since opening the stream for output
        // empties the file.
        const auto bytes = FileBytes(dir / name);
        // The stream is a temporary, so the shortened file is flushed and closed when this
        // statement ends, before the command can read it.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // The arguments are taken by value so that the program's path can be put in front without
    // touching the caller's list. The command runs in the temporary folder, which is why the tests
    // pass bare file names.
    CommandResult Ham4q(std::vector<std::string> args) {
        args.insert(args.begin(), kHam4q);
        return RunCommand(args, dir.path().string());
    }
    // Gives back what std::system returns, which on POSIX is a wait status and not the plain exit
    // code. Compare it with 0 for success and with nothing else.
    static int Shell(const std::string& command) { return std::system(command.c_str()); }
    // GoogleTest builds a new fixture for each test, so tests do not see each other's files. Rows
    // of a table inside one test do share this folder.
    TempDir dir;
};

// Each row: the folder as it is before the run, the run's arguments, its
// status, lines its standard error must hold and must not, the files that
// must be there afterwards and those that must not.
TEST_F(Batch, RunsOverAFolderAgain) {
    struct Case {
        const char* name;
        std::function<void(Batch&)> before;
        std::vector<std::string> args;
        int status;
        // The texts in said and unsaid are looked for as substrings anywhere in standard error, so
        // their order in a row does not matter. With several jobs the order of the lines is not
        // fixed either.
        std::vector<std::string> said, unsaid, present, absent;
    };
    // Leaves four files: the two pictures and the .ham beside each. The rows that use it therefore
    // start from a folder that has already been converted once.
    auto lastRun = [](Batch& b) {
        b.Picture("a.png");
        b.Picture("Zürich 7.png");
        ASSERT_EQ(b.Ham4q({"export", "a.png", "Zürich 7.png", "--quiet"}).status, 0);
    };
    // In these rows the status is 0 when inputs were exported or skipped, 1 when an output was
    // refused or could not be made, and 2 for a damaged input or a request that stops the run. The
    // worst one wins: a damaged input next to a refusal gives 2. Each input is counted once in the
    // summary, so the first row's four inputs give 2 exported and 2 skipped.
    const Case cases[] = {
        {"the last run's outputs among the inputs, --yes",
         lastRun,
         {"export", "a.ham", "a.png", "Zürich 7.ham", "Zürich 7.png", "--yes", "--jobs", "8"},
         0,
         {"ham4q: export: skipped: a.ham: an IFF ILBM file", "ham4q: export: skipped: Zürich 7.ham: an IFF ILBM file",
          "a.png -> " + dir / "a.ham" + " (replaced)",
          "2 of 4 exported, 2 skipped:", "ham4q: export:   skipped Zürich 7.ham: an IFF ILBM file"},
         {"already exists", "Do you want to replace it?", "would both write"},
         {"a.ham", "Zürich 7.ham"},
         {}},
        {"the last run's outputs, no --yes: only refusals to replace",
         lastRun,
         {"export", "a.ham", "a.png", "Zürich 7.ham", "Zürich 7.png"},
         1,
         {"2 skipped, 2 not exported:",
          "ham4q: export:   not exported a.png: " + dir / "a.ham" + " exists; --yes replaces it",
          "ham4q: export:   not exported Zürich 7.png: "},
         {},
         {"a.ham"},
         {}},
        {"--skip-existing converts only what is new",
         [&](Batch& b) {
             lastRun(b);
             // Added after the earlier export, so it is the one picture without a .ham. Of the
             // row's four inputs a.ham is skipped as an ILBM file and two pictures because their
             // output exists, which makes "1 of 4 exported, 3 skipped".
             b.Picture("new one.png");
         },
         {"export", "a.ham", "a.png", "Zürich 7.png", "new one.png", "--skip-existing", "--jobs", "3"},
         0,
         {"ham4q: export: skipped: a.png: " + dir / "a.ham" + " exists (--skip-existing)",
          "1 of 4 exported, 3 skipped:", "ham4q: export:   skipped Zürich 7.png: "},
         {"not exported", "replace"},
         {"new one.ham"},
         {}},
        {"--output-dir that does not exist yet",
         [](Batch& b) {
             // The folder "out" is left unmade here, so the row passes only if the command makes
             // it. The absent list checks that no copies were written beside the inputs.
             b.Picture("a.png");
             b.Picture("b b.png");
         },
         {"export", "a.png", "b b.png", "--output-dir", "out"},
         0,
         {"2 of 2 exported"},
         {},
         {"out/a.ham", "out/b b.ham"},
         {"a.ham", "b b.ham"}},
        {"-o DIR/ for several inputs, DIR there already",
         [](Batch& b) {
             b.Picture("a.png");
             b.Picture("b.png");
             // Here the folder exists before the run, so this row covers writing into a directory
             // that is already there, named with a trailing slash.
             fs::create_directory(b.dir.path() / "out");
         },
         {"export", "a.png", "b.png", "-o", "out/", "--jobs", "2"},
         0,
         {"2 of 2 exported"},
         {},
         {"out/a.ham", "out/b.ham"},
         {"a.ham"}},
        {"--output-dir whose parent is missing",
         [](Batch& b) { b.Picture("a.png"); },
         {"export", "a.png", "--output-dir", "no/such"},
         2,
         {"ham4q: export: no/such: cannot make the directory: No such file or directory; nothing was exported"},
         {},
         {},
         {"no", "a.ham"}},
        {"--output-dir that is a file",
         [](Batch& b) {
             b.Picture("a.png");
             // A plain file takes the name "out", so the path exists but cannot serve as a
             // directory. The run must stop before any export, hence status 2 and no a.ham.
             std::ofstream(b.dir / "out") << "x";
         },
         {"export", "a.png", "--output-dir", "out"},
         2,
         {"out: not a directory; nothing was exported"},
         {},
         {},
         {"a.ham"}},
        {"--output-dir where no file can be made",
         [](Batch& b) {
             // On Linux /sys/kernel is a directory that exists but takes no new files. The
             // directory check passes and each export fails by itself, which gives status 1 and
             // one line for each input, not one message for the whole run.
             b.Picture("a.png");
             b.Picture("b.png");
         },
         {"export", "a.png", "b.png", "--output-dir", "/sys/kernel", "--jobs", "2"},
         1,
         {"0 of 2 exported, 2 not exported:",
          "ham4q: export:   not exported a.png: /sys/kernel/a.ham: Permission denied",
          "ham4q: export:   not exported b.png: /sys/kernel/b.ham: Permission denied"},
         {},
         {},
         {}},
        {"two pictures onto one name, an ILBM file beside them",
         [&](Batch& b) {
             // After this a.ham exists and both a.png and a.bmp lead to it. Even with --yes the
             // clash must be found before the first export, so neither a summary nor an arrow line
             // may appear.
             lastRun(b);
             b.Picture("a.bmp");  // a PNG under another name: read by its contents
         },
         {"export", "a.ham", "a.png", "a.bmp", "--yes"},
         2,
         {"a.png and a.bmp would both write " + dir / "a.ham" + "; nothing was exported"},
         {" of 3 exported", " -> "},
         {},
         {}},
        {"good, damaged and skipped inputs, one at a time",
         [](Batch& b) {
             b.Picture("good.png");
             b.Damaged("cut.png");
             b.Picture("old.png");
             // old.png is exported just to get old.ham, a real ILBM file that the row then passes
             // as an input. The row's three inputs so end in three different ways.
             ASSERT_EQ(b.Ham4q({"export", "old.png", "--quiet"}).status, 0);
         },
         {"export", "good.png", "cut.png", "old.ham"},
         2,
         {"1 of 3 exported, 1 skipped, 1 not exported:", "ham4q: export:   not exported cut.png: ",
          "ham4q: export:   skipped old.ham: an IFF ILBM file"},
         {},
         {"good.ham"},
         {"cut.ham"}},
        {"good, damaged and refused inputs side by side",
         [](Batch& b) {
             b.Picture("good.png");
             // cut.ham in the absent list checks that a picture that fails while being read leaves
             // no output behind.
             b.Damaged("cut.png");
             b.Picture("kept.png");
             // The content is plain text: the refusal depends on the file being there, not on what
             // it holds. This row must stay the last one, because the check after the loop reads
             // kept.ham.
             std::ofstream(b.dir / "kept.ham") << "an earlier file";
         },
         {"export", "good.png", "cut.png", "kept.png", "--jobs", "3"},
         2,
         {"1 of 3 exported, 2 not exported:", "ham4q: export:   not exported cut.png: ",
          "ham4q: export:   not exported kept.png: " + dir / "kept.ham" + " exists; --yes replaces it"},
         {},
         {"good.ham"},
         {"cut.ham"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder; otherwise an output of the row before could
        // satisfy a present check or break an absent one. remove_all is needed because some rows
        // leave directories.
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        // An assertion that fails in a set-up ends that lambda alone, so the row's command still
        // runs and may report further failures.
        c.before(*this);
        CommandResult run = Ham4q(c.args);
        // Expectations rather than assertions are used from here on, so one bad row does not keep
        // the later rows from running.
        EXPECT_EQ(run.status, c.status) << c.name << ": expected status " << c.status << ", got " << run.status << "\n"
                                        << run.err;
        for (const auto& text : c.said)
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": expected \"" << text << "\" in\n"
                                                             << run.err;
        for (const auto& text : c.unsaid)
            EXPECT_EQ(run.err.find(text), std::string::npos) << c.name << ": did not expect \"" << text << "\" in\n"
                                                             << run.err;
        for (const auto& file : c.present) EXPECT_TRUE(fs::exists(dir / file)) << c.name << ": expected " << file;
        for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(dir / file)) << c.name << ": did not expect " << file;
    }
    // The file refused a replacement keeps its bytes.
    EXPECT_EQ(FileText(dir / "kept.ham"), "an earlier file");
}

// A folder of photos with spaces and UTF-8 in their names, converted twice
// with --mode pal --jobs 8 through the shell's *: everything the first
// time; the second time the ILBM files are skipped and the photos skipped
// or replaced as asked, each line of the run whole and prefixed.
TEST_F(Batch, AFolderOfPhotosConvertedTwice) {
    const std::vector<std::string> photos = {"Zürich 7.jpg", "Zürich 8.jpg", "beach day.jpg", "été.jpg", "plain.jpg"};
    // The seed is the one picture the photos are made from. It has to be gone before the first
    // run, or the shell's * would pass it along and the count would be 6 and not 5.
    Picture("seed.png", 400, 300);
    for (const auto& photo : photos)
        ASSERT_EQ(Shell("cd '" + dir.path().string() + "' && convert-im6.q16 seed.png -quality 85 '" + photo + "'"), 0);
    fs::remove(dir / "seed.png");
    // RunCommand gets no folder here, so the command line changes into it by itself. The shell
    // expands * anew on each run: 5 names at first, then 10 once the .ham files exist.
    const std::string command = "cd '" + dir.path().string() + "' && " + kHam4q + " export * --mode pal --jobs 8";
    auto run = [&](const std::string& extra) {
        CommandResult result = RunCommand({"/bin/sh", "-c", command + extra});
        return result;
    };
    // The later runs depend on this one's outputs, so a failure here ends the test.
    CommandResult first = run(" --yes");
    ASSERT_EQ(first.status, 0) << first.err;
    // The newline right after "exported" makes sure that nothing was skipped or left out, since
    // either would be added to the same line.
    EXPECT_NE(first.err.find("5 of 5 exported\n"), std::string::npos) << first.err;
    for (const auto& photo : photos)
        EXPECT_TRUE(fs::exists(dir / fs::path(photo).replace_extension(".ham").string())) << photo;

    CommandResult skipping = run(" --skip-existing");
    EXPECT_EQ(skipping.status, 0) << skipping.err;
    // All ten inputs are skipped, for two different reasons: five photos because their output
    // exists and five .ham files because they are ILBM. Skipping everything still counts as
    // success.
    EXPECT_NE(skipping.err.find("0 of 10 exported, 10 skipped:"), std::string::npos) << skipping.err;
    for (const auto& photo : photos) {
        // The two spaces before "skipped" tie the match to the summary's indented lines; the line
        // printed during the run has one space and a colon after the word.
        EXPECT_NE(skipping.err.find("  skipped " + photo + ": "), std::string::npos) << photo << "\n" << skipping.err;
        const std::string ham = fs::path(photo).replace_extension(".ham").string();
        EXPECT_NE(skipping.err.find("  skipped " + ham + ": an IFF ILBM file"), std::string::npos) << ham;
    }

    CommandResult replacing = run(" --yes");
    EXPECT_EQ(replacing.status, 0) << replacing.err;
    EXPECT_NE(replacing.err.find("5 of 10 exported, 5 skipped:"), std::string::npos) << replacing.err;
    EXPECT_EQ(replacing.err.find("replace it?"), std::string::npos) << replacing.err;
    // rfind with position 0 tests whether the line starts with the prefix. If two of the eight
    // jobs mixed their output within a line, a piece without the prefix would show up here.
    for (const auto& line : Lines(replacing.err))
        EXPECT_EQ(line.rfind("ham4q: export: ", 0), 0u) << "a line that is not the command's own: " << line;
    for (const auto& photo : photos) EXPECT_NE(replacing.err.find(photo + " -> "), std::string::npos) << photo;

    // Without --yes nothing is replaced; each question's two lines stay
    // together whatever the other exports write meanwhile.
    CommandResult refusing = run("");
    // The refused replacements alone make the status 1; the five skipped ILBM files do not add to
    // it.
    EXPECT_EQ(refusing.status, 1) << refusing.err;
    const auto lines = Lines(refusing.err);
    std::size_t questions = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The prefix is not checked in this run, because the question's second line comes without
        // one.
        if (lines[i].find("already exists.") == std::string::npos) continue;
        ++questions;
        // Stops the test if the question is the last line, so that lines[i + 1] is not read past
        // the end.
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1], "Do you want to replace it?") << "the question's second line, got: " << lines[i + 1];
    }
    // There must be one question for each photo and none for the .ham inputs, which are skipped
    // before it comes to replacing: 5 questions for 10 inputs.
    EXPECT_EQ(questions, photos.size()) << refusing.err;
    EXPECT_NE(refusing.err.find("0 of 10 exported, 5 skipped, 5 not exported:"), std::string::npos) << refusing.err;
}

// view --compare with the export's --mode, --size and --fit compares with
// the picture the module was given, as --keep-scaled wrote it; the source
// is turned upright first, as for the export.
TEST_F(Batch, CompareScalesTheSourceAsTheExportDid) {
    // The sides differ, so turning the picture upright changes its shape from 300 x 200 to 200 x
    // 300. If the view left out the turn, the scaled source would not match the export's.
    Picture("seed.png", 300, 200);
    ASSERT_EQ(Shell("cd '" + dir.path().string() + "' && convert-im6.q16 seed.png -quality 90 plain.jpg"), 0);
    // EXIF orientation 6 in an APP1 segment right after the JPEG's start.
    const auto jpeg = FileBytes(dir / "plain.jpg");
    // The length 0x0022 is 34 and counts itself: 2 bytes, 6 for "Exif" and its two zeros, and 26
    // of TIFF data. "MM" makes the numbers big-endian. The single entry is tag 0x0112, type 3,
    // count 1, with the value 6 in the first two of its four value bytes; the last four zeros say
    // that no other directory follows.
    const std::uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                 0,    1,    0x01, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,    0, 0, 0, 0};
    // The first two bytes are the JPEG start marker, which must stay in front. The new segment
    // goes between it and the rest of the file, which is copied unchanged.
    std::vector<std::uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
    tagged.insert(tagged.end(), std::begin(app1), std::end(app1));
    tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());
    std::ofstream(dir / "photo.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(tagged.data()), static_cast<std::streamsize>(tagged.size()));
    // The empty list at the end is the case without any screen options, where the source is turned
    // but no scaling note is required.
    const std::vector<std::vector<std::string>> screens = {
        {"--mode", "pal"}, {"--mode", "PAL-lace", "--fit", "crop"}, {"--size", "200x150", "--fit", "stretch"}, {}};
    for (const auto& screen : screens) {
        std::string name;
        for (const auto& word : screen) name += word + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> exportArgs{"export", "photo.jpg",     "-o",       "p.ham",
                                            "--yes",  "--keep-scaled", "given.png"};
        // The same options go to the export and to the view; with different ones the two would
        // scale the source differently and the numbers could not agree.
        exportArgs.insert(exportArgs.end(), screen.begin(), screen.end());
        CommandResult exported = Ham4q(exportArgs);
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_TRUE(fs::exists(dir / "given.png"));
        std::vector<std::string> viewArgs{"view", "p.ham", "-o", "v.png", "--yes", "--compare", "photo.jpg"};
        viewArgs.insert(viewArgs.end(), screen.begin(), screen.end());
        CommandResult scaled = Ham4q(viewArgs);
        ASSERT_EQ(scaled.status, 0) << scaled.err;
        // given.png is already turned and scaled, so this view gets no screen options. Its number
        // is the one that the comparison with photo.jpg has to reach.
        CommandResult given = Ham4q({"view", "p.ham", "-o", "v.png", "--yes", "--compare", "given.png", "--quiet"});
        ASSERT_EQ(given.status, 0) << given.err;
        // Returns the text between the ": " that follows the file name and the end of the line, or
        // an empty string when there is no such line. The name has to be left out because the two
        // runs compare with differently named files.
        const auto psnr = [](const std::string& out) {
            const std::size_t at = out.find("PSNR against ");
            if (at == std::string::npos) return std::string();
            const std::size_t from = out.find(": ", at) + 2;
            return out.substr(from, out.find('\n', from) - from);
        };
        // Without this check two outputs that both lack a PSNR line would compare as equal empty
        // strings.
        EXPECT_FALSE(psnr(given.out).empty()) << given.out;
        EXPECT_EQ(psnr(scaled.out), psnr(given.out)) << "expected the PSNR against --keep-scaled's picture, got\n"
                                                     << scaled.out;
        EXPECT_NE(scaled.out.find("photo.jpg turned upright from EXIF orientation 6"), std::string::npos) << scaled.out;
        if (!screen.empty()) {
            EXPECT_NE(scaled.out.find("; scaled to "), std::string::npos) << scaled.out;
        }
        // Removed so that the check for given.png in the next round proves that round's export
        // wrote it.
        fs::remove(dir / "given.png");
    }
}

// Every message names its command; no placeholder is left in one; each
// command has --help; near misses get a suggestion.
TEST_F(Batch, MessagesNameTheirCommand) {
    Picture("a.png", 320, 256);
    // Makes the a.ham that the view rows read. The folder is not emptied between the rows below,
    // so it stays there for all of them.
    ASSERT_EQ(Ham4q({"export", "a.png", "--quiet"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;    // in standard output or standard error
        std::string absent;  // nowhere in either, when not empty
    };
    // Rows that export successfully use -o with a name of their own, since a.ham already exists.
    // b.png is never made: the rows that name it expect the complaint about the options, not about
    // a missing file. An empty text, as in the row for a quiet view, is found in any output, so
    // that row checks the status and the absent text.
    const Case cases[] = {
        {{"export", "a.png", "--jobs", "0"},
         2,
         "ham4q: export: --jobs needs a number from 1 to 256\nTry 'ham4q export --help'.",
         ""},
        {{"export", "a.png", "--frob"}, 2, "ham4q: export: unknown option --frob", ""},
        {{"view", "a.ham", "--frob"}, 2, "ham4q: view: unknown option --frob\nTry 'ham4q view --help'.", ""},
        {{"view", "a.ham", "--yes=1"}, 2, "ham4q: view: --yes takes no value", ""},
        {{"modes", "x"}, 2, "ham4q: modes: takes no arguments", ""},
        {{"about", "x"}, 2, "ham4q: about: takes no arguments", ""},
        {{"info", "a", "b"}, 2, "ham4q: info: takes at most one module", ""},
        {{"frobnicate"}, 2, "ham4q: unknown command frobnicate", ""},
        {{"export", "a.png", "--mode", "pall"}, 2, "ham4q: export: unknown screen mode pall; did you mean pal?", ""},
        {{"export", "a.png", "--mode", "ntsc-lase"}, 2, "did you mean ntsc-lace?", ""},
        {{"export", "a.png", "--mode", "television"},
         2,
         "unknown screen mode television ('ham4q modes'",
         "did you mean"},
        {{"export", "a.png", "-o", "m.ham", "--mode", "PAL"}, 0, "m.ham", ""},
        {{"export", "a.png", "--mode", "pal-hires", "--encoder", "good"},
         2,
         "is a HAM8 screen: it needs --ham8",
         " Q "},
        {{"export", "a.png", "--mode", "pal-hires"}, 2, "it needs --ham8 with --encoder fast, good or best", " Q "},
        {{"modes"}, 0, "HAM8 (--ham8, with --encoder fast, good or best)", " Q "},
        {{"export", "a.png", "-o", "p.ham", "--mode", "pal", "--yes"},
         0,
         "ham4q: export: HAM.4QE keeps its fixed 10:11 pixel aspect in the header, not the pal screen's 44:44; "
         "--encoder writes the screen's own",
         ""},
        {{"export", "a.png", "-o", "q.ham", "--mode", "pal", "--encoder", "fast"}, 0, "q.ham", "10:11"},
        {{"export", "a.png", "b.png", "-o", "x.ham"}, 2, "ham4q: export: -o names one file", ""},
        {{"export", "a.png", "b.png", "--keep-scaled", "k.png"}, 2, "--keep-scaled takes one input", ""},
        {{"export", "a.png", "-o", "x.ham", "--output-dir", "d"}, 2, "-o and --output-dir cannot go together", ""},
        {{"export", "-", "--output-dir", "d"}, 2, "needs -o FILE", ""},
        {{"view", "a.ham", "--mode", "pal"},
         2,
         "ham4q: view: --mode, --size, --fit and --keep-orientation need --compare",
         ""},
        {{"view", "a.ham", "-o", "v.png", "--yes", "--quiet"}, 0, "", "v.png"},
        {{"export", "--help"}, 0, "usage: ham4q export", ""},
        {{"export", "--help"}, 0, "JPEG 2000, JPEG XL) to an Amiga HAM6 IFF ILBM file.", ""},
        {{"view", "--help"}, 0, "usage: ham4q view", ""},
        {{"modes", "--help"}, 0, "usage: ham4q modes", ""},
        {{"about", "--help"}, 0, "usage: ham4q about", ""},
        {{"info", "--help"}, 0, "usage: ham4q info", ""},
        {{"--help"}, 0, "usage: ham4q", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& word : c.args) name += word + " ";
        CommandResult run = Ham4q(c.args);
        // Help goes to standard output and errors to standard error; joining them lets a row give
        // its text without saying which stream it comes from.
        const std::string said = run.out + run.err;
        EXPECT_EQ(run.status, c.status) << name << ": expected status " << c.status << ", got " << run.status << "\n"
                                        << said;
        EXPECT_NE(said.find(c.text), std::string::npos) << name << ": expected \"" << c.text << "\", got\n" << said;
        // An empty string is found at position 0 of any text, so rows without an absent text must
        // skip this check or they would fail.
        if (!c.absent.empty()) {
            EXPECT_EQ(said.find(c.absent), std::string::npos) << name << ": did not expect \"" << c.absent << "\" in\n"
                                                              << said;
        }
        // Help is wrapped at whole words inside 80 columns.
        for (const auto& line : Lines(run.out))
            EXPECT_LE(line.size(), 80u) << name << ": a line past 80 columns: " << line;
        // The prefix is required of failed runs alone.
        if (c.status == 0) continue;
        for (const auto& line : Lines(run.err)) {
            // The "Try" and usage lines follow an error line that has the prefix, so they may
            // stand without it.
            if (line.rfind("Try '", 0) == 0 || line.rfind("usage", 0) == 0) continue;
            EXPECT_EQ(line.rfind("ham4q: ", 0), 0u) << name << ": a line without the prefix: " << line;
        }
    }
}

}  // namespace

namespace {

// The name a module writes for -o: the classic module gives every name
// but .ham its .HAM, as its Save dialog always did; the quality module
// keeps .iff and .ilbm too.  A picture named as the output is never
// written over.
TEST_F(Batch, EachModuleKeepsItsOwnNames) {
    Picture("a.png", 32, 16);
    struct Case {
        // An empty list selects the classic module and --encoder the quality module; the label
        // built in the loop relies on this too.
        std::vector<std::string> options;
        const char* output;
        // The case of the letters matters where the file system tells them apart: a replaced
        // extension becomes .HAM in capitals, while a kept one stays as it was typed, as with
        // pic.ILBM.
        const char* written;
    } cases[] = {
        {{}, "pic.iff", "pic.HAM"},
        {{}, "pic.ilbm", "pic.HAM"},
        {{}, "pic.ham", "pic.ham"},
        {{"--encoder", "fast"}, "pic.iff", "pic.iff"},
        {{"--encoder", "fast"}, "pic.ILBM", "pic.ILBM"},
        {{"--encoder", "fast"}, "pic.png", "pic.HAM"},
    };
    for (const Case& c : cases) {
        // Several rows expect pic.HAM, so a file left from the row before would make the check
        // pass without a new export. The source a.png has to stay.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != "a.png") fs::remove(entry.path());
        std::vector<std::string> args{"export", "a.png", "-o", c.output, "--yes"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CommandResult run = Ham4q(args);
        const std::string name = std::string(c.output) + (c.options.empty() ? " (classic)" : " (quality)");
        EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_TRUE(fs::exists(dir / c.written)) << name << ": expected " << c.written << " written\n" << run.err;
        // The report must name the file really written, not the name given with -o.
        EXPECT_NE(run.err.find("-> " + dir / c.written), std::string::npos) << name << "\n" << run.err;
    }
    // The copy holds PNG data under an .iff name. The quality module keeps that extension, so
    // input and output are the same path; the classic module would have written b.HAM and there
    // would be no clash.
    fs::copy_file(dir / "a.png", dir / "b.iff");
    const auto before = FileBytes(dir / "b.iff");
    CommandResult run = Ham4q({"export", "b.iff", "-o", "b.iff", "--encoder", "fast", "--yes"});
    // --yes allows replacing an earlier output but not the source itself, so the run must fail and
    // leave the bytes as they were.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("is the picture being read"), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(dir / "b.iff"), before);
}

}  // namespace
