// The command's exports: the files it writes and their names, the quality
// module's options reaching it, limits on what is read, and jobs and
// threads.
#include "cli_test.h"

namespace {

using namespace cli_testing;

TEST_F(Cli, ExportWritesTheProposedNameThatIlbmtoppmReads) {
    WritePicture("pic.png", 320, 200);
    CommandResult run = Ham4q({"export", "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(dir / "pic.ham")) << run.err;
    // A row of 320 pixels takes 40 bytes in each plane, and 6 planes make 240. With 200 rows and
    // 168 bytes in front, an uncompressed file has 48168 bytes.
    EXPECT_EQ(fs::file_size(dir / "pic.ham"), 168u + 240u * 200u);
    EXPECT_EQ(Shell("ilbmtoppm " + (dir / "pic.ham") + " > " + (dir / "pic.ppm") + " 2>/dev/null"), 0);
    EXPECT_EQ(Others({"pic.png", "pic.ham", "pic.ppm"}), std::vector<std::string>{});
}

// Makes the same export twice, through the command and by calling the host library in this
// process, and compares the files. A difference means that the command adds or changes something
// on the way.
TEST_F(Cli, ExportGivesTheBytesTheHostLibraryMakes) {
    fs::path input = WritePicture("pic.png", 200, 120);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);

    std::string error;
    auto module = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
    ASSERT_TRUE(module) << error;
    win16::NonInteractiveOptions options;
    // The file name is typed into the dialog's edit control, which is how the in-process export is
    // told where to write.
    options.dialogActions = {win16::TypeText(edt1, dir / "direct.ham")};
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
    auto image = ham4q::imaging::OpenImage(input.string(), error);
    ASSERT_TRUE(image) << error;
    ham4q::host::HostWindow window;
    ham4q::host::ExportRequest request;
    request.documentName = input.string();
    auto report = ham4q::host::RunExport(*module, window, *image, request);
    // The backend is shared by the whole process, so it is reset before the report is checked: a
    // failing assertion would return first and leave it in place for later tests.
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
    // Guards the fixed offsets below; substr throws when its start lies past the end.
    ASSERT_GE(file.size(), 168u);
    EXPECT_EQ(static_cast<unsigned char>(file[34]), 20) << "x aspect of an interlaced picture";
    // The length 4 must be given because the text starts with zero bytes; without it the string
    // would end at the first one and be empty. Read as a big-endian number the bytes are 0x0804
    // here and 0x0800 in the second export, so --interlace changes a single bit.
    EXPECT_EQ(file.substr(100, 4), std::string("\0\0\x08\x04", 4));

    // An extension that the module does not keep is no error: it warns, writes y.HAM and ends with
    // status 0.
    run = Ham4q({"export", "pic.png", "-o", "y.bmp", "--no-interlace"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("File extension: bmp was entered"), std::string::npos) << run.err;
    ASSERT_TRUE(fs::exists(dir / "y.HAM")) << run.err;
    EXPECT_EQ(FileText(dir / "y.HAM").substr(100, 4), std::string("\0\0\x08\x00", 4));
}

TEST_F(Cli, UnreadableInputsEndWithStatusTwoAndNoOutput) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    fs::path good = WritePicture("good.png", 64, 64);
    std::string png = FileText(good);
    // A PNG whose header claims 40000 x 40000 pixels.
    std::string huge = png.substr(0, 33);
    // The 33 bytes kept are the 8-byte signature and the whole IHDR chunk. Width starts at 16 and
    // height at 20, both big-endian: 40000 is 0x9C40, stored as 00 00 9C 40.
    for (int at : {16, 20}) {
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = static_cast<char>(40000 >> 8),
        huge[at + 3] = static_cast<char>(40000 & 0xFF);
    }
    // A PNG checksum covers the chunk's type and data, here 4 + 13 = 17 bytes from offset 12, but
    // not its length. It must fit the new size, or a reader could refuse the file for its checksum
    // before looking at the size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    // A 60-byte run-length BMP of 16384 x 16383 pixels, all left black by
    // an end of bitmap: 805 MB decoded.
    std::string bomb = "BM";
    // Fields of 4 bytes: 0x80001 is 1 plane and 8 bits; the last is the palette's one colour.
    for (std::uint32_t field : {60u, 0u, 58u, 40u, 16384u, 16383u, 0x80001u, 1u, 0u, 0u, 0u, 1u, 0u, 0u})
        for (int i = 0; i < 4; ++i) bomb += static_cast<char>(field >> (8 * i));
    // The 2 bytes of "BM" and 14 fields of 4 make 58, which is also the data offset in the header;
    // these two bring the file to 60. Each side stays below 32767, so the size limit does not
    // catch it, but about 4.5 million pixels a byte is far over 1024.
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
    // missing.png is never created. These two come without contents of their own, so they stand
    // outside the table.
    std::vector<std::pair<std::string, std::string>> inputs = {{"missing.png", "No such file"},
                                                               {"folder", "directory"}};
    for (const auto& c : cases) inputs.emplace_back(c.name, c.reason);
    for (const auto& [name, reason] : inputs) {
        CommandResult run = Ham4q({"export", name});
        EXPECT_EQ(run.status, 2) << name << ": " << run.err;
        EXPECT_NE(run.err.find("ham4q: export: " + name + ": "), std::string::npos) << run.err;
        // The empty reason for noise.png matches any message, so for that file the status and the
        // prefix with its name are what is checked.
        EXPECT_NE(run.err.find(reason), std::string::npos) << name << ": " << run.err;
        std::string stem = fs::path(name).stem().string();
        EXPECT_FALSE(fs::exists(dir / (stem + ".ham"))) << name;
    }
    for (const auto& [name, reason] : inputs) {
        if (name == "folder" || name == "missing.png") continue;
        CommandResult run = Ham4q({"view", name});
        EXPECT_EQ(run.status, 2) << "view " << name << ": " << run.err;
    }
    // Neither the exports nor the views may leave any other file behind. missing.png is not in the
    // list because it does not exist.
    EXPECT_EQ(Others({"good.png", "empty.png", "truncated.png", "noise.png", "huge.png", "bomb.bmp", "folder"}),
              std::vector<std::string>{});
}

TEST_F(Cli, MaxPixelsLimitsThePicturesRead) {
    WritePicture("good.png", 64, 64);
    const std::string reason =
        "good.png: image is 64 x 64 pixels (4096); the command reads at most 4095 pixels "
        "(--max-pixels raises it up to the module's 32767 x 32767)\n";
    const std::string refused = "ham4q: export: " + reason;
    // 64 x 64 is 4096 pixels, so 4095 is one too few and 4096 below is just enough: the limit
    // itself is still allowed.
    CommandResult run = Ham4q({"export", "--quiet", "--max-pixels", "4095", "good.png"});
    EXPECT_EQ(run.status, 2) << run.err;
    // Comparing the whole of standard error shows that --quiet keeps the error message and that
    // nothing else is printed.
    EXPECT_EQ(run.err, refused);
    EXPECT_FALSE(fs::exists(dir / "good.ham"));
    run = Ham4q({"export", "--quiet", "--max-pixels=4096", "good.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Uses the good.ham of the export before. The message names good.png, so the limit also holds
    // for the picture given to --compare.
    run = Ham4q({"view", "good.ham", "-o", "shown.png", "--compare", "good.png", "--max-pixels", "4095"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "ham4q: view: " + reason);
}

// --encoder loads the quality module and its flags set its controls: the
// header's planes, compression and annotation, and the BODY differs
// between qualities and dithering.
TEST_F(Cli, EncoderFlagsReachTheQualityModule) {
    WritePicture("pic.png", 320, 200);
    struct Case {
        std::vector<std::string> flags;
        int planes, compression;
        // Rows that leave this out get a null pointer, which means that neither chunk may be in
        // the file.
        const char* rowPalettes = nullptr;  // the per-row palette chunk the file has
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
        {{"--encoder", "good", "--palette", "rows"}, 6, 0, "SHAM"},
        {{"--encoder", "good", "--palette=rows:4", "--compress"}, 6, 1, "PCHG"},
        {{"--encoder", "fast", "--ham8", "--palette", "rows"}, 8, 0, "PCHG"},
    };
    std::set<std::string> bodies;
    for (const auto& c : cases) {
        // All rows write the same out.ham, so --yes is needed from the second one on.
        std::vector<std::string> args = {"export", "pic.png", "-o", "out.ham", "--yes", "--quiet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        SCOPED_TRACE(Spelled(args));
        CommandResult run = Ham4q(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string file = FileText(dir / "out.ham");
        ASSERT_GT(file.size(), 48u);
        // The messages use flags[1], so each row needs at least two flags.
        EXPECT_EQ(static_cast<int>(file[28]), c.planes) << c.flags[1];
        EXPECT_EQ(static_cast<int>(file[30]), c.compression) << c.flags[1];
        EXPECT_NE(file.find("HAMX quality export"), std::string::npos);
        // A chunk that is missing gives npos, which is never less than the position of BODY, and
        // the same letters inside the picture data come after it. The comparison is therefore true
        // just when the chunk stands before BODY. The null test must come first, as comparing a
        // string with a null pointer is not allowed.
        for (const char* id : {"SHAM", "PCHG"})
            EXPECT_EQ(file.find(id) < file.find("BODY"), c.rowPalettes && std::string(id) == c.rowPalettes)
                << c.flags[1] << ": " << id;
        EXPECT_EQ(Shell("ilbmtoppm " + (dir / "out.ham") + " > /dev/null 2>&1"), 0);
        CommandResult view = Ham4q({"view", "out.ham", "-o", "out.png", "--yes", "--compare", "pic.png"});
        EXPECT_EQ(view.status, 0) << view.err;
        EXPECT_NE(view.out.find("PSNR"), std::string::npos) << view.out;
        // Starting at BODY leaves the headers out, so settings count as different only if the
        // picture data differ.
        bodies.insert(file.substr(file.find("BODY")));
    }
    // HAM6 shows the same levels on AGA as on OCS: --display aga gives
    // --encoder good's picture, every other setting its own.
    EXPECT_EQ(bodies.size(), std::size(cases) - 1) << "every setting gives its own picture";
    // HAM8 is always for AGA: saying so changes nothing.
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "a.ham", "--quiet", "--encoder", "good", "--ham8"}).status, 0);
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "b.ham", "--quiet", "--encoder", "good", "--ham8", "--display", "aga"})
                  .status,
              0);
    EXPECT_EQ(FileText(dir / "a.ham"), FileText(dir / "b.ham"));
    // The quality module exports its four procedures, not the fixed-point
    // library.
    CommandResult info = Ham4q({"info", HAM4Q_BUILD_DIR "/HAMX.4QE"});
    EXPECT_EQ(info.out.find("FIXMUL"), std::string::npos) << info.out;
    // Without --encoder the classic module writes its file, as before.
    ASSERT_EQ(Ham4q({"export", "pic.png", "-o", "classic.ham", "--quiet"}).status, 0);
    EXPECT_EQ(FileText(dir / "classic.ham").find("HAMX"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir / "classic.ham"), 168u + 240u * 200u);
}

TEST_F(Cli, ParallelJobsGiveTheSameFilesAsOneAtATime) {
    std::vector<std::string> names;
    // The sizes run from 64 x 48 to 128 x 80, all different, so outputs swapped between jobs would
    // not go unnoticed.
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
        // The second run has no --yes, so files left here would be refused, not written again.
        fs::remove(out);
    }
    // Four jobs for five pictures: at least one job has to take a second picture, which is the
    // reuse this comparison should cover.
    args.insert(args.end(), {"--jobs", "4"});
    CommandResult run = Ham4q(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FileText(dir / ("p" + std::to_string(i) + ".ham")), sequential[static_cast<std::size_t>(i)]) << i;
}

// The most threads a process had while it ran, from its task list.
std::size_t MostThreads(RunningCommand& command) {
    // The count is sampled, so a short peak between two looks can be missed, and a command that
    // ends at once gives 0. The result can show that a limit was passed but not how many threads
    // were reached at most.
    std::size_t most = 0;
    const fs::path tasks = "/proc/" + std::to_string(command.pid()) + "/task";
    while (!command.EndsWithin({})) {
        std::error_code error;
        std::size_t count = 0;
        // The task folder disappears when the process ends. The forms that take an error code end
        // the count then, where the others would throw.
        for (auto it = fs::directory_iterator(tasks, error); !error && it != fs::directory_iterator();
             it.increment(error))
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
        // The child takes over the environment when it is started, so the variable is set just
        // before that and removed right after, and later commands do not get it.
        setenv("HAM4Q_THREADS", c.value, 1);
        std::vector<std::string> args = {kHam4q, "export", "p.png", "--yes", "--quiet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        RunningCommand command(args, dir.path().string());
        unsetenv("HAM4Q_THREADS");
        // Must come before Wait, as the threads can be counted only while the command is running.
        const std::size_t most = MostThreads(command);
        CommandResult run = command.Wait();
        EXPECT_EQ(run.status, 0) << run.err;
        // The one added is the command's own main thread, so at most 33 are allowed.
        EXPECT_LE(most, c.most + 1);
        RecordProperty(std::string("most threads, ") + c.value + (c.flags.empty() ? "" : " --encoder"),
                       static_cast<int>(most));
        // The run is quiet, so this also checks that --quiet does not hide the warning.
        EXPECT_NE(run.err.find("ham4q: export: warning: " + std::string(c.warning)), std::string::npos) << run.err;
    }
}

// The short forms and --jobs at its upper bound do what the long ones do:
// each replaces the earlier file.
TEST_F(Cli, ShortFormsAndTheLargestJobCountReplaceTheFile) {
    WritePicture("pic.png", 320, 200);
    const std::vector<std::string> cases[] = {
        {"export", "pic.png", "-y"},
        {"export", "pic.png", "--yes", "--jobs", "256"},
        {"export", "pic.png", "-j", "256", "-y", "-q"},
    };
    for (const auto& args : cases) {
        // Puts a short file in the way before each row. Its size is nothing like the 48168 bytes
        // expected below, so the size alone shows that it was replaced.
        Spit(dir / "pic.ham", "an earlier file");
        CommandResult run = Ham4q(args);
        std::string what;
        for (const auto& arg : args) what += " " + arg;
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(fs::file_size(dir / "pic.ham"), 168u + 240u * 200u) << what;
    }
}

}  // namespace
