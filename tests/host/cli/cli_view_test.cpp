// ham4q view: the picture as each chip set shows it, and the previews it
// replaces or keeps.
#include "cli_test.h"

namespace {

using namespace cli_testing;

// view shows HAM6 as OCS does by default (17 times the top nibble of what
// ilbmtoppm gives) and, with --display aga, with ilbmtoppm's top nibbles
// (ilbmtoppm keeps a gun's low nibble where AGA repeats a HAM6 modify's);
// HAM8 only as AGA does, as ilbmtoppm does.
TEST_F(Cli, ViewAgreesWithIlbmtoppm) {
    // Only decoders are compared here, view against ilbmtoppm on the same file, so it does not
    // matter how closely the encoded picture matches this one.
    WritePicture("pic.png", 96, 40);
    // With no -o the export names its file after the picture, which gives the pic.ham used below.
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);
    std::string ppm = dir / "pic.ppm";
    // Shell runs in the test program's working directory, not in the temporary one, so its files
    // are spelled with the directory in front. Assertions are used because the later steps need
    // the files these tools make.
    ASSERT_EQ(Shell("pngtopnm " + (dir / "pic.png") + " > " + ppm + " 2>/dev/null"), 0);
    // ppmtoilbm packs its rows unless told -nocompress, so this file and the next make view read
    // both forms.
    ASSERT_EQ(Shell("ppmtoilbm -ham6 " + ppm + " > " + (dir / "packed.ilbm") + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("ppmtoilbm -ham6 -nocompress " + ppm + " > " + (dir / "raw.ilbm") + " 2>/dev/null"), 0);
    ASSERT_EQ(Shell("ppmtoilbm -ham8 " + ppm + " > " + (dir / "ham8.ilbm") + " 2>/dev/null"), 0);
    struct Case {
        std::string file;
        // Empty leaves the choice to view, which must then pick OCS for HAM6 and AGA for HAM8.
        std::vector<std::string> display;
        // The chip set that must be named in the output; it also decides how the pixels are
        // compared.
        bool ocs;
    };
    const Case cases[] = {
        {"pic.ham", {}, true},
        {"packed.ilbm", {}, true},
        {"raw.ilbm", {"--display", "ocs"}, true},
        {"pic.ham", {"--display", "aga"}, false},
        {"raw.ilbm", {"--display=aga"}, false},
        {"ham8.ilbm", {}, false},
    };
    for (const auto& c : cases) {
        // shown.png is written again in each round, hence --yes.
        std::vector<std::string> args = {"view", c.file, "-o", "shown.png", "--yes"};
        args.insert(args.end(), c.display.begin(), c.display.end());
        SCOPED_TRACE(Spelled(args));
        CommandResult run = Ham4q(args);
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_NE(run.out.find(c.ocs ? "as OCS shows it" : "as AGA shows it"), std::string::npos) << run.out;
        ASSERT_EQ(Shell("ilbmtoppm " + (dir / c.file) + " > " + (dir / "theirs.ppm") + " 2>/dev/null"), 0);
        std::string error;
        auto ours = ham4q::imaging::OpenImage(dir / "shown.png", error);
        auto theirs = ham4q::imaging::OpenImage(dir / "theirs.ppm", error);
        ASSERT_TRUE(ours && theirs) << error;
        ham4q::imaging::RgbImage expected = ham4q::imaging::ToRgb(*theirs);
        ham4q::imaging::RgbImage shown = ham4q::imaging::ToRgb(*ours);
        // OCS has four bits to a gun, so only the reference is reduced and view must match it
        // exactly: 167 has the top nibble 10 and becomes 170.
        if (c.ocs)
            for (auto& v : expected.pixels) v = static_cast<std::uint8_t>(17 * (v >> 4));
        // Here both pictures lose their low nibbles, so 167 and 170 both become 10 and agree. HAM8
        // is left out and must agree in all eight bits.
        if (!c.ocs && c.file != "ham8.ilbm")
            for (auto* image : {&expected, &shown})
                for (auto& v : image->pixels) v = static_cast<std::uint8_t>(v >> 4);
        EXPECT_TRUE(shown == expected) << c.file << (c.ocs ? " on OCS" : " on AGA");
    }
    // With no --display the comparison is made for OCS too, as pic.ham is HAM6.
    CommandResult compare = Ham4q({"view", "pic.ham", "--compare", "pic.png", "-o", "shown.png", "--yes"});
    ASSERT_EQ(compare.status, 0) << compare.err;
    EXPECT_NE(compare.out.find("PSNR"), std::string::npos) << compare.out;
    EXPECT_NE(compare.out.find("dB (OCS)"), std::string::npos) << compare.out;
    CommandResult ocsHam8 = Ham4q({"view", "ham8.ilbm", "--display", "ocs", "-o", "x.png"});
    EXPECT_EQ(ocsHam8.status, 2);
    EXPECT_NE(ocsHam8.err.find("OCS has no HAM8"), std::string::npos) << ocsHam8.err;
    // The refusal must come before an output file is created.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    CommandResult unknown = Ham4q({"view", "pic.ham", "--display", "ecs"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--display needs ocs or aga"), std::string::npos) << unknown.err;
}

TEST_F(CliFiles, ViewNeverReplacesWithoutYesNorItsOwnInputs) {
    WritePicture("pic.png", 32, 16);
    ASSERT_EQ(Ham4q({"export", "pic.png", "--quiet"}).status, 0);
    // Taken before the first view, so that each later run is held against the untouched bytes.
    const std::string picture = FileText(dir / "pic.png"), ham = FileText(dir / "pic.ham");
    struct Case {
        std::vector<std::string> args;
        // 1 where only --yes is wanting, 2 where the request itself is refused and --yes does not
        // help.
        int status;
        const char* message;
    } cases[] = {
        {{"view", "pic.ham", "-o", "pic.png"}, 1, "pic.png exists; --yes replaces it"},
        {{"view", "pic.ham", "--compare", "pic.png", "-o", "pic.png", "--yes"}, 2, "is the file being read"},
        {{"view", "pic.ham", "-o", "pic.ham", "--yes"}, 2, "is the file being read"},
        {{"view", "pic.ham", "-o", "shown.jpg", "--yes"}, 2, "shown.jpg: view writes PNG; give a name ending in .png"},
        {{"view", "pic.ham", "-o", "-"}, 2, "-: standard output is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Spelled(c.args));
        CommandResult run = Ham4q(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(FileText(dir / "pic.png"), picture);
        EXPECT_EQ(FileText(dir / "pic.ham"), ham);
        // Nothing new may be left behind, neither the refused output nor a temporary file.
        EXPECT_EQ(Others({"pic.png", "pic.ham"}), std::vector<std::string>{});
    }
    // The default preview of the file an export made never names the
    // picture it was made from, --yes or not.
    CommandResult run = Ham4q({"view", "pic.ham", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("pic.ham.png: 32 x 16"), std::string::npos) << run.out;
    EXPECT_EQ(FileText(dir / "pic.png"), picture) << "the source picture was replaced";
    // A PNG file starts with a byte that is not text, followed by these three letters.
    EXPECT_EQ(FileText(dir / "pic.ham.png").substr(1, 3), "PNG");

    Spit(dir / "preview.png", "old");
    // Set outright, as the mode of a newly made file depends on the umask. Replacing the file must
    // keep it private to its owner.
    fs::permissions(dir / "preview.png", fs::perms::owner_read | fs::perms::owner_write);
    run = Ham4q({"view", "pic.ham", "-o", "preview.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileText(dir / "preview.png").substr(1, 3), "PNG");
    EXPECT_EQ(fs::status(dir / "preview.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The ending is accepted in capitals, and a new name needs no --yes.
    EXPECT_EQ(Ham4q({"view", "pic.ham", "-o", "UPPER.PNG"}).status, 0);
    EXPECT_EQ(Others({"pic.png", "pic.ham", "pic.ham.png", "preview.png", "UPPER.PNG"}), std::vector<std::string>{});
}

}  // namespace
