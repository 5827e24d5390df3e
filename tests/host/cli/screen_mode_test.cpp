// `ham4q export --mode/--size/--fit` end to end: the written files' sizes
// and headers (read back by ilbmtoppm and `view`), the shape of things on
// the screen, EXIF orientation, and the classic module's bytes for
// pictures already of a screen's size.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "contract/screen_modes.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/rgb_image.h"
#include "run_command.h"

namespace fs = std::filesystem;
using ham4q::imaging::RgbImage;

namespace {

const std::string kHam4q = HAM4Q_BUILD_DIR "/ham4q";

// What BMHD and CAMG say.
struct Header {
    int width = 0, height = 0, xAspect = 0, yAspect = 0, pageWidth = 0, pageHeight = 0;
    std::uint32_t camg = 0;
};

std::uint32_t Be(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

Header ReadHeader(const std::string& path) {
    const auto bytes = FileBytes(path);
    Header header;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t length = Be(bytes, at + 4, 4);
        const std::size_t data = at + 8;
        if (id == "BMHD") {
            header.width = static_cast<int>(Be(bytes, data, 2));
            header.height = static_cast<int>(Be(bytes, data + 2, 2));
            header.xAspect = bytes.at(data + 14);
            header.yAspect = bytes.at(data + 15);
            header.pageWidth = static_cast<int>(Be(bytes, data + 16, 2));
            header.pageHeight = static_cast<int>(Be(bytes, data + 18, 2));
        } else if (id == "CAMG") {
            header.camg = Be(bytes, data, 4);
        } else if (id == "BODY") {
            break;
        }
        at = data + length + (length & 1);
    }
    return header;
}

RgbImage Filled(int width, int height, std::uint8_t level) {
    return {width, height, std::vector<std::uint8_t>(3u * width * height, level)};
}

// A white disc on black, `diameter` wide, in the middle of the picture.
RgbImage Disc(int width, int height, double diameter) {
    RgbImage image = Filled(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0) < diameter / 2)
                std::fill_n(&image.pixels[3u * (static_cast<std::size_t>(y) * width + x)], 3, 255);
    return image;
}

const std::uint8_t* At(const RgbImage& image, int x, int y) {
    return &image.pixels[3u * (static_cast<std::size_t>(y) * image.width + x)];
}

bool Bright(const RgbImage& image, int x, int y) { return At(image, x, y)[1] > 128; }

// The width and height of the bright pixels' box.
std::pair<int, int> BrightExtent(const RgbImage& image) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Bright(image, x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return {right - left + 1, bottom - top + 1};
}

class ScreenModes : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const RgbImage& image) {
        std::string error;
        EXPECT_TRUE(ham4q::imaging::WritePng(dir / name, image, error)) << error;
        return name;
    }
    CommandResult Ham4q(std::vector<std::string> args) {
        args.insert(args.begin(), kHam4q);
        return RunCommand(args, dir.path().string());
    }
    // The `view` preview of a file, with --aspect when asked.
    RgbImage Preview(const std::string& file, bool aspect, std::string* out = nullptr) {
        std::vector<std::string> args{"view", file, "-o", file + ".png", "--yes"};
        if (aspect) args.push_back("--aspect");
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        if (out) *out = run.out;
        std::string error;
        auto image = ham4q::imaging::OpenImage(dir / (file + ".png"), error);
        EXPECT_TRUE(image) << error;
        return image ? ham4q::imaging::ToRgb(*image) : RgbImage{};
    }
    static int Shell(const std::string& command) { return std::system(command.c_str()); }

    TempDir dir;
};

// The screens as the Amiga has them, written out: CAMG is the monitor id
// (PAL 0x21000, NTSC 0x11000) with HAM 0x800, interlace 0x4, hires 0x8000
// and super-hires 0x8020; the aspect is 44:44 for a PAL lores pixel and
// 44:52 for an NTSC one, x halved for hires and again for super-hires, y
// halved for interlace.
struct Screen {
    const char* name;
    int width, height, xAspect, yAspect;
    std::uint32_t camg;
    bool agaOnly;
};
constexpr Screen kScreens[] = {
    {"pal", 320, 256, 44, 44, 0x21800, false},
    {"pal-lace", 320, 512, 44, 22, 0x21804, false},
    {"ntsc", 320, 200, 44, 52, 0x11800, false},
    {"ntsc-lace", 320, 400, 44, 26, 0x11804, false},
    {"pal-overscan", 352, 282, 44, 44, 0x21800, false},
    {"pal-lace-overscan", 352, 564, 44, 22, 0x21804, false},
    {"ntsc-overscan", 352, 240, 44, 52, 0x11800, false},
    {"ntsc-lace-overscan", 352, 480, 44, 26, 0x11804, false},
    {"pal-hires", 640, 256, 22, 44, 0x29800, true},
    {"pal-hires-lace", 640, 512, 22, 22, 0x29804, true},
    {"ntsc-hires", 640, 200, 22, 52, 0x19800, true},
    {"ntsc-hires-lace", 640, 400, 22, 26, 0x19804, true},
    {"pal-superhires", 1280, 256, 11, 44, 0x29820, true},
    {"pal-superhires-lace", 1280, 512, 11, 22, 0x29824, true},
    {"ntsc-superhires", 1280, 200, 11, 52, 0x19820, true},
    {"ntsc-superhires-lace", 1280, 400, 11, 26, 0x19824, true},
};

const Screen& ExpectedScreen(std::string_view name) {
    for (const Screen& screen : kScreens)
        if (screen.name == name) return screen;
    ADD_FAILURE() << "no screen " << name;
    return kScreens[0];
}

TEST(ScreenModeTable, HoldsTheAmigasScreens) {
    ASSERT_EQ(ham4q::kScreenModes.size(), std::size(kScreens));
    for (std::size_t i = 0; i < std::size(kScreens); ++i) {
        const Screen& expected = kScreens[i];
        const ham4q::ScreenMode& mode = ham4q::kScreenModes[i];
        SCOPED_TRACE(std::string("entry ") + std::to_string(i) + ", " + expected.name);
        EXPECT_EQ(mode.name, expected.name);
        EXPECT_EQ(mode.width, expected.width);
        EXPECT_EQ(mode.height, expected.height);
        EXPECT_EQ(mode.xAspect, expected.xAspect);
        EXPECT_EQ(mode.yAspect, expected.yAspect);
        EXPECT_EQ(mode.modeId, expected.camg)
            << std::hex << "expected 0x" << expected.camg << ", got 0x" << mode.modeId;
        EXPECT_EQ(mode.agaOnly, expected.agaOnly);
        EXPECT_EQ(mode.Interlaced(), (expected.camg & 0x4) != 0);
        // A file's CAMG and width find the mode again (an overscan screen
        // shares its id with the nominal one, which is found first).
        const ham4q::ScreenMode* found = ham4q::ScreenModeOfId(expected.camg, expected.width);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->modeId, expected.camg);
    }
}

struct ModeCase {
    const char* mode;
    const char* fit;
    bool quality;  // through the quality module, which writes the mode's header
    bool ham8;
};

TEST_F(ScreenModes, EveryModeAndFitWritesItsScreen) {
    Write("photo.png", Disc(600, 400, 300));
    const ModeCase cases[] = {
        {"pal", "pad", false, false},
        {"pal-lace", "crop", false, false},
        {"ntsc", "stretch", false, false},
        {"ntsc-overscan", "pad", false, false},
        {"pal", "crop", true, false},
        {"pal-lace-overscan", "pad", true, false},
        {"ntsc-lace", "stretch", true, false},
        {"ntsc-overscan", "crop", true, false},
        {"pal-hires", "pad", true, true},
        {"pal-hires-lace", "crop", true, true},
        {"ntsc-hires-lace", "stretch", true, true},
        {"pal-superhires", "pad", true, true},
        {"ntsc-superhires-lace", "crop", true, true},
        {"ntsc", "pad", true, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.fit + (c.quality ? " quality" : " classic"));
        const Screen& mode = ExpectedScreen(c.mode);
        std::vector<std::string> args{"export", "photo.png", "-o",    "out.ham", "--yes",
                                      "--mode", c.mode,      "--fit", c.fit};
        if (c.quality) args.insert(args.end(), {"--encoder", "fast"});
        if (c.ham8) args.push_back("--ham8");
        CommandResult run = Ham4q(args);
        ASSERT_EQ(run.status, 0) << run.err;

        const Header header = ReadHeader(dir / "out.ham");
        EXPECT_EQ(header.width, mode.width);
        EXPECT_EQ(header.height, mode.height);
        if (c.quality) {
            EXPECT_EQ(header.xAspect, mode.xAspect);
            EXPECT_EQ(header.yAspect, mode.yAspect);
            EXPECT_EQ(header.pageWidth, mode.width);
            EXPECT_EQ(header.pageHeight, mode.height);
            EXPECT_EQ(header.camg, mode.camg);
        } else {
            // The classic module's own header, by interlace alone.
            const bool interlaced = (mode.camg & 0x4) != 0;
            EXPECT_EQ(header.xAspect, interlaced ? 20 : 10);
            EXPECT_EQ(header.yAspect, 11);
            EXPECT_EQ(header.camg, interlaced ? 0x804u : 0x800u);
        }
        ASSERT_EQ(Shell("ilbmtoppm " + (dir / "out.ham") + " > " + (dir / "out.ppm") + " 2>/dev/null"), 0);
        std::string error;
        auto decoded = ham4q::imaging::OpenImage(dir / "out.ppm", error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->Format().width, mode.width);
        EXPECT_EQ(decoded->Format().height, mode.height);
        std::string said;
        RgbImage shown = Preview("out.ham", false, &said);
        EXPECT_EQ(shown.width, mode.width);
        if (c.quality) {
            EXPECT_NE(said.find(std::string("screen mode: ") + c.mode + " "), std::string::npos) << said;
        }
    }
}

TEST_F(ScreenModes, AHam8HiresFileSaysHiresInItsModeId) {
    Write("photo.png", Disc(640, 512, 300));
    ASSERT_EQ(
        Ham4q({"export", "photo.png", "-o", "h.ham", "--encoder", "fast", "--ham8", "--mode", "pal-hires-lace"}).status,
        0);
    const Header header = ReadHeader(dir / "h.ham");
    EXPECT_EQ(header.camg, ham4q::kPalMonitor | ham4q::kModeHam | ham4q::kModeHires | ham4q::kModeLace);
    EXPECT_EQ(header.xAspect, 22);
    EXPECT_EQ(header.yAspect, 22);
}

// The disc is measured on the preview shown at the mode's pixel aspect;
// stretching, which ignores the aspect, must not pass.
TEST_F(ScreenModes, ACircleStaysACircle) {
    // A wide picture: stretching it to a 4:3 screen squeezes the disc.
    Write("disc.png", Disc(900, 300, 250));
    struct Case {
        const char* mode;
        const char* fit;
        bool round;
    } cases[] = {{"ntsc", "pad", true},
                 {"pal-lace", "pad", true},
                 {"ntsc-lace-overscan", "crop", true},
                 {"pal-superhires", "pad", true},
                 {"pal", "stretch", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const bool aga = ham4q::FindScreenMode(c.mode)->agaOnly;
        std::vector<std::string> args{"export", "disc.png", "-o",   "d.ham", "--yes", "--encoder",
                                      "fast",   "--mode",   c.mode, "--fit", c.fit};
        if (aga) args.push_back("--ham8");
        ASSERT_EQ(Ham4q(args).status, 0);
        const auto [width, height] = BrightExtent(Preview("d.ham", true));
        const double ratio = double(width) / height;
        if (c.round) {
            EXPECT_NEAR(ratio, 1.0, 0.03) << width << " x " << height;
        } else {
            EXPECT_GT(std::abs(ratio - 1.0), 0.1) << width << " x " << height;
        }
    }
}

TEST_F(ScreenModes, PadKeepsThePictureAndCropFillsTheScreen) {
    Write("wide.png", Filled(900, 300, 255));
    auto brightRows = [&](const char* fit) {
        EXPECT_EQ(Ham4q({"export", "wide.png", "-o", "w.ham", "--yes", "--mode", "pal", "--fit", fit}).status, 0);
        RgbImage shown = Preview("w.ham", false);
        int rows = 0;
        for (int y = 0; y < shown.height; ++y) rows += Bright(shown, shown.width / 2, y);
        return rows;
    };
    // 900 x 300 on 320 x 256 square pixels: 320 x 107 padded.
    EXPECT_NEAR(brightRows("pad"), 107, 2);
    EXPECT_EQ(brightRows("crop"), 256);
    EXPECT_EQ(brightRows("stretch"), 256);
}

// The classic module's file of a picture already at one of its standard
// sizes is the same with or without that mode.
TEST_F(ScreenModes, APictureOfTheScreensSizeKeepsItsBytes) {
    RgbImage ramp = Filled(320, 200, 0);
    for (std::size_t i = 0; i < ramp.pixels.size(); ++i) ramp.pixels[i] = static_cast<std::uint8_t>(i * 7 / 3);
    Write("ntsc.png", ramp);
    ASSERT_EQ(Shell("convert-im6.q16 " + (dir / "ntsc.png") + " -quality 90 " + (dir / "ntsc.jpg")), 0);
    for (const char* input : {"ntsc.png", "ntsc.jpg"}) {
        SCOPED_TRACE(input);
        ASSERT_EQ(Ham4q({"export", input, "-o", "plain.ham", "--yes"}).status, 0);
        ASSERT_EQ(Ham4q({"export", input, "-o", "mode.ham", "--yes", "--mode", "ntsc"}).status, 0);
        ASSERT_EQ(Ham4q({"export", input, "-o", "size.ham", "--yes", "--size", "320x200"}).status, 0);
        EXPECT_EQ(FileBytes(dir / "plain.ham"), FileBytes(dir / "mode.ham"));
        EXPECT_EQ(FileBytes(dir / "plain.ham"), FileBytes(dir / "size.ham"));
    }
}

TEST_F(ScreenModes, TheSizeWarningIsAnsweredWithOneLine) {
    Write("photo.png", Disc(400, 300, 200));
    CommandResult run = Ham4q({"export", "photo.png", "--mode", "pal"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(
                  "ham4q: export: photo.png: the module warns that 320 x 256 is not one of its standard sizes; it is "
                  "the size asked for (pal screen), so OK"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("common sizes are"), std::string::npos) << "the module's box is not shown: " << run.err;
}

TEST_F(ScreenModes, ChoicesThatDisagreeAreRefused) {
    Write("photo.png", Disc(40, 30, 20));
    const std::vector<std::vector<std::string>> refused = {
        {"--mode", "amiga"},
        {"--mode", "pal-hires"},
        {"--mode", "pal-hires", "--encoder", "fast"},
        {"--fit", "crop"},
        {"--mode", "pal", "--fit", "zoom"},
        {"--size", "320"},
        {"--size", "0x200"},
        {"--size", "40000x200"},
        {"--mode", "pal-lace", "--no-interlace"},
        {"--mode", "ntsc", "--interlace"},
    };
    for (const auto& options : refused) {
        std::vector<std::string> args{"export", "photo.png", "-o", "x.ham"};
        args.insert(args.end(), options.begin(), options.end());
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        EXPECT_FALSE(fs::exists(dir / "x.ham"));
    }
}

TEST_F(ScreenModes, ModesListsEveryScreen) {
    CommandResult run = Ham4q({"modes"});
    ASSERT_EQ(run.status, 0);
    for (const auto& mode : ham4q::kScreenModes)
        EXPECT_NE(run.out.find(std::string(mode.name) + " "), std::string::npos) << mode.name;
    EXPECT_NE(run.out.find("pal-hires-lace        640x512    AGA (HAM8)   22:22               0x29804"),
              std::string::npos)
        << run.out;
}

// A 48 x 24 JPEG whose top left quarter is red, tagged with each EXIF
// orientation: with --size the picture is turned upright first (portrait
// for 5 to 8), so the red corner lands where a viewer shows it; without,
// it is decoded as stored.
TEST_F(ScreenModes, ExifOrientationIsAppliedWithAScreen) {
    RgbImage stored = Filled(48, 24, 40);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            std::uint8_t* p = &stored.pixels[3u * (static_cast<std::size_t>(y) * 48 + x)];
            p[0] = 250, p[1] = 20, p[2] = 20;
        }
    ASSERT_EQ(vips_init("screen_mode_test"), 0);
    // Where the stored top left corner is shown: 0 top left, 1 top right,
    // 2 bottom right, 3 bottom left; and whether the picture stands.
    struct Case {
        int orientation;
        int corner;
        bool portrait;
    } cases[] = {{1, 0, false}, {2, 1, false}, {3, 2, false}, {4, 3, false},
                 {5, 0, true},  {6, 1, true},  {7, 2, true},  {8, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        VipsImage* image =
            vips_image_new_from_memory_copy(stored.pixels.data(), stored.pixels.size(), 48, 24, 3, VIPS_FORMAT_UCHAR);
        ASSERT_TRUE(image);
        vips_image_set_int(image, VIPS_META_ORIENTATION, c.orientation);
        const std::string jpeg = dir / "turned.jpg";
        ASSERT_EQ(vips_jpegsave(image, jpeg.c_str(), "Q", 95, nullptr), 0) << vips_error_buffer();
        g_object_unref(image);

        ASSERT_EQ(Ham4q({"export", "turned.jpg", "-o", "t.ham", "--yes", "--size", "96x96"}).status, 0);
        RgbImage shown = Preview("t.ham", false);
        ASSERT_EQ(shown.width, 96);
        // The upright picture is 96 x 48 or 48 x 96 in the middle of the square.
        const int w = c.portrait ? 48 : 96, h = c.portrait ? 96 : 48;
        const int left = (96 - w) / 2, top = (96 - h) / 2;
        const int xs[4] = {left + w / 8, left + w - 1 - w / 8, left + w - 1 - w / 8, left + w / 8};
        const int ys[4] = {top + h / 8, top + h / 8, top + h - 1 - h / 8, top + h - 1 - h / 8};
        for (int corner = 0; corner < 4; ++corner) {
            const std::uint8_t* p = At(shown, xs[corner], ys[corner]);
            EXPECT_EQ(p[0] > 150 && p[1] < 100, corner == c.corner)
                << "corner " << corner << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
        // Black beside a portrait picture, above and below a landscape one.
        EXPECT_LT(At(shown, c.portrait ? 2 : 48, c.portrait ? 48 : 2)[0], 30);

        // Without a screen the picture is turned upright too, and said so;
        // --keep-orientation exports it as stored.
        CommandResult plain = Ham4q({"export", "turned.jpg", "-o", "s.ham", "--yes"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.err.find("turned upright from EXIF orientation") != std::string::npos, c.orientation != 1)
            << plain.err;
        RgbImage upright = Preview("s.ham", false);
        ASSERT_EQ(upright.width, c.portrait ? 24 : 48) << "orientation " << c.orientation;
        ASSERT_EQ(upright.height, c.portrait ? 48 : 24) << "orientation " << c.orientation;
        const int uw = upright.width, uh = upright.height;
        const int uxs[4] = {uw / 8, uw - 1 - uw / 8, uw - 1 - uw / 8, uw / 8};
        const int uys[4] = {uh / 8, uh / 8, uh - 1 - uh / 8, uh - 1 - uh / 8};
        for (int corner = 0; corner < 4; ++corner) {
            const std::uint8_t* p = At(upright, uxs[corner], uys[corner]);
            EXPECT_EQ(p[0] > 150 && p[1] < 100, corner == c.corner)
                << "without a screen, corner " << corner << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
        ASSERT_EQ(Ham4q({"export", "turned.jpg", "-o", "k.ham", "--yes", "--keep-orientation"}).status, 0);
        EXPECT_EQ(ReadHeader(dir / "k.ham").width, 48) << "--keep-orientation exports the stored pixels";
        ASSERT_EQ(
            Ham4q({"export", "turned.jpg", "-o", "ks.ham", "--yes", "--size", "96x96", "--keep-orientation"}).status,
            0);
        const auto keptPreview = Preview("ks.ham", false);  // held: At points into it
        const std::uint8_t* storedTopLeft = At(keptPreview, 6, 30);
        EXPECT_TRUE(storedTopLeft[0] > 150 && storedTopLeft[1] < 100)
            << "--keep-orientation with --size: the stored top left stays";
    }
}

// A picture already of the screen's size but tagged to be turned is not
// taken as made for the screen: a 320 x 256 JPEG tagged 3 (half a turn)
// with --mode pal ends red at the bottom right, where a viewer shows its
// stored top left.  PNG's eXIf chunk is read too.
TEST_F(ScreenModes, APictureOfTheScreensSizeIsStillTurned) {
    RgbImage stored = Filled(320, 256, 30);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 80; ++x) {
            std::uint8_t* p = &stored.pixels[3u * (static_cast<std::size_t>(y) * 320 + x)];
            p[0] = 250, p[1] = 20, p[2] = 20;
        }
    ASSERT_EQ(vips_init("screen_mode_test"), 0);
    VipsImage* image =
        vips_image_new_from_memory_copy(stored.pixels.data(), stored.pixels.size(), 320, 256, 3, VIPS_FORMAT_UCHAR);
    ASSERT_TRUE(image);
    vips_image_set_int(image, VIPS_META_ORIENTATION, 3);
    ASSERT_EQ(vips_jpegsave(image, (dir / "half.jpg").c_str(), "Q", 95, nullptr), 0) << vips_error_buffer();
    g_object_unref(image);
    // The PNG gets the JPEG's EXIF block as its eXIf chunk.
    VipsImage* jpeg = vips_image_new_from_file((dir / "half.jpg").c_str(), nullptr);
    ASSERT_TRUE(jpeg) << vips_error_buffer();
    ASSERT_EQ(vips_pngsave(jpeg, (dir / "half.png").c_str(), nullptr), 0) << vips_error_buffer();
    g_object_unref(jpeg);
    for (const char* file : {"half.jpg", "half.png"}) {
        SCOPED_TRACE(file);
        for (const char* mode : {"pal", ""}) {
            std::vector<std::string> args{"export", file, "-o", "h.ham", "--yes"};
            if (*mode) args.insert(args.end(), {"--mode", mode});
            CommandResult run = Ham4q(args);
            ASSERT_EQ(run.status, 0) << run.err;
            RgbImage shown = Preview("h.ham", false);
            const std::uint8_t* bottomRight = At(shown, 300, 240);
            const std::uint8_t* topLeft = At(shown, 20, 16);
            EXPECT_TRUE(bottomRight[0] > 150 && bottomRight[1] < 100)
                << "--mode '" << mode << "': bottom right " << int(bottomRight[0]) << "," << int(bottomRight[1]);
            EXPECT_LT(topLeft[0], 100) << "--mode '" << mode << "': top left is not red";
        }
    }
}

}  // namespace

namespace {

// libjpeg's DCT-scaled decoding through libvips refuses damage as the
// exact reader does: a cut JPEG ends with status 2 and nothing written.
TEST_F(ScreenModes, ACutJpegIsRefusedForAScreenToo) {
    Write("photo.png", Disc(1600, 1200, 900));
    ASSERT_EQ(Shell("cd " + dir.path().string() + " && convert-im6.q16 photo.png -quality 90 photo.jpg"), 0);
    const auto whole = FileBytes(dir / "photo.jpg");
    std::ofstream(dir / "cut.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() * 6 / 10));
    for (const char* mode : {"pal", "ntsc-superhires"}) {
        std::vector<std::string> args{"export", "cut.jpg", "-o", "cut.ham", "--mode", mode};
        if (std::string(mode) == "ntsc-superhires") args.insert(args.end(), {"--encoder", "fast", "--ham8"});
        CommandResult run = Ham4q(args);
        EXPECT_EQ(run.status, 2) << mode << ": " << run.err;
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "cut.ham"));
    }
}

}  // namespace

namespace {

TEST_F(ScreenModes, APictureLargerThanAnyScreenGetsAHint) {
    Write("big.png", Filled(1400, 300, 90));
    Write("small.png", Filled(320, 200, 90));
    CommandResult run = Ham4q({"export", "big.png", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("big.png is 1400 x 300, larger than any Amiga screen; --mode scales it"), std::string::npos)
        << run.err;
    run = Ham4q({"export", "small.png", "--yes"});
    EXPECT_EQ(run.err.find("larger than any"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// --max-pixels holds for pictures read for a screen too, whichever path
// reads them: their own reader (PNG), libvips's loader (TIFF), a picture
// already of the screen's size, and a JPEG decoded at half its size, which
// is measured at the size it is decoded at.
TEST_F(ScreenModes, TheirPixelLimitHoldsForAScreen) {
    Write("photo.png", Disc(400, 300, 200));
    Write("screen.png", Disc(320, 256, 200));
    Write("camera.png", Disc(1280, 1024, 900));
    ASSERT_EQ(Shell("cd " + dir.path().string() +
                    " && vips copy photo.png photo.tif && vips copy screen.png screen.tif"
                    " && convert-im6.q16 camera.png -quality 90 camera.jpg"),
              0);
    auto refusal = [](const char* file, const char* size, const char* pixels, const char* limit) {
        return std::string("ham4q: export: ") + file + ": image is " + size + " pixels (" + pixels +
               "); the command reads at most " + limit +
               " pixels (--max-pixels raises it up to the module's 32767 x 32767)\n";
    };
    struct Case {
        const char* file;
        const char* maxPixels;
        std::string refused;  // empty: exported
    } cases[] = {
        {"photo.png", "119999", refusal("photo.png", "400 x 300", "120000", "119999")},
        {"photo.png", "120000", ""},
        {"photo.tif", "119999", refusal("photo.tif", "400 x 300", "120000", "119999")},
        {"photo.tif", "120000", ""},
        {"screen.png", "81919", refusal("screen.png", "320 x 256", "81920", "81919")},
        {"screen.tif", "81919", refusal("screen.tif", "320 x 256", "81920", "81919")},
        {"camera.jpg", "327679", refusal("camera.jpg", "640 x 512", "327680", "327679")},
        {"camera.jpg", "327680", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " --max-pixels " + c.maxPixels);
        fs::remove(dir / "out.ham");
        CommandResult run = Ham4q(
            {"export", c.file, "-o", "out.ham", "--yes", "--quiet", "--mode", "pal", "--max-pixels", c.maxPixels});
        if (c.refused.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadHeader(dir / "out.ham").width, 320);
        } else {
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.err, c.refused);
            EXPECT_FALSE(fs::exists(dir / "out.ham"));
        }
    }
}

}  // namespace
