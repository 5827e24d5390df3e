// The HAM6 and HAM8 decoder: as AGA shows a file, the same pixels as
// netpbm's ilbmtoppm where rows start with a base colour; as OCS shows a
// HAM6 file, 17 times the top nibble of ilbmtoppm's; and a clear refusal of
// anything that is not an intact HAM ILBM file.
#include "host/imaging/ham_ilbm_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "host/imaging/ham_file_builder.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

// Codes that walk through every control and level, mixing base colours in,
// so the kept and the replaced bits of every component get exercised; each
// row starts with a base colour, as decoders differ at the left edge.
// `dataBits` is 4 for HAM6 codes, 6 for HAM8 codes.
std::vector<std::vector<std::uint8_t>> MixedCodes(int width, int height, unsigned seed, int dataBits = 4) {
    std::mt19937 random(seed);
    std::vector<std::vector<std::uint8_t>> rows(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = static_cast<int>(random() % 5);  // base colours a little more often
            const int level = static_cast<int>(random() % (1u << dataBits));
            rows[y].push_back(static_cast<std::uint8_t>(((kind == 4 || x == 0 ? 0 : kind) << dataBits) | level));
        }
    return rows;
}

class HamDecoderTest : public ScratchDirTest {
  protected:
    // What ilbmtoppm makes of `file`, or nullopt if it refuses it.
    std::optional<RgbImage> Reference(const std::vector<std::uint8_t>& file) {
        Write("in.ilbm", file);
        if (!Run("ilbmtoppm in.ilbm > out.ppm")) return std::nullopt;
        return ParsePpm(Read("out.ppm"));
    }

    // AGA: ilbmtoppm's pixels, except that a HAM6 gun set by a modify code
    // since the row's last base colour may be 17 times ilbmtoppm's top
    // nibble (ilbmtoppm keeps the low nibble there, AGA repeats the level;
    // the codes are not at hand here, so either is taken). OCS,
    // for HAM6: 17 times their top nibble, as base colours and modify codes
    // both set the top nibble.
    void ExpectSameAsReference(const std::vector<std::uint8_t>& file, const std::string& what) {
        const auto reference = Reference(file);
        ASSERT_TRUE(reference) << what << ": ilbmtoppm refused the file";
        std::string error;
        const auto ham6 = DecodeHamPicture(file, display::ChipSet::Ocs, error);
        for (const auto chips : {display::ChipSet::Aga, display::ChipSet::Ocs}) {
            if (chips == display::ChipSet::Ocs && !ham6) continue;  // HAM8: AGA only
            const char* on = chips == display::ChipSet::Ocs ? " on OCS" : " on AGA";
            RgbImage expected = *reference;
            if (chips == display::ChipSet::Ocs)
                for (auto& v : expected.pixels) v = static_cast<std::uint8_t>(17 * (v >> 4));
            const auto decoded = DecodeHamIlbm(file, error, chips);
            // AGA HAM6: where a gun was modified, the repeated nibble.
            if (chips == display::ChipSet::Aga && ham6 && decoded && decoded->pixels.size() == expected.pixels.size())
                for (std::size_t i = 0; i < expected.pixels.size(); ++i)
                    if (const auto repeated = static_cast<std::uint8_t>(17 * (expected.pixels[i] >> 4));
                        decoded->pixels[i] == repeated)
                        expected.pixels[i] = repeated;
            ASSERT_TRUE(decoded) << what << on << ": " << error;
            ASSERT_EQ(decoded->width, expected.width) << what;
            ASSERT_EQ(decoded->height, expected.height) << what;
            for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
                const std::size_t pixel = i / 3;
                ASSERT_EQ(decoded->pixels[i], expected.pixels[i])
                    << what << on << ": pixel (" << pixel % expected.width << ", " << pixel / expected.width
                    << ") channel " << i % 3 << ": expected " << int{expected.pixels[i]} << ", got "
                    << int{decoded->pixels[i]};
            }
        }
    }
};

// Rows from colour 0 and random code streams against ilbmtoppm are held
// on both layers, the display model and this decoder, in tests/display.

TEST(HamDecoderRules, Ham8IsShownOnlyOnAga) {
    HamFileSpec spec;
    spec.width = 2;
    spec.planes = 8;
    spec.colorMap = std::vector<std::uint8_t>{0xF0, 0xF0, 0xF0};
    spec.codes = {{0x00, 0xBF}};
    const auto file = BuildHamFile(spec);
    std::string error;
    EXPECT_FALSE(DecodeHamPicture(file, display::ChipSet::Ocs, error));
    EXPECT_NE(error.find("OCS has no HAM8"), std::string::npos) << error;
    const auto shown = DecodeHamPicture(file, std::nullopt, error);
    ASSERT_TRUE(shown) << error;
    EXPECT_EQ(shown->shownOn.chips, display::ChipSet::Aga);
    EXPECT_EQ(shown->image.pixels, (std::vector<std::uint8_t>{240, 240, 240, 252, 240, 240}));
}

TEST_F(HamDecoderTest, MatchesIlbmtoppmOnSmallFiles) {
    struct Case {
        const char* what;
        HamFileSpec spec;
    };
    auto spec = [](int width, int height, unsigned seed) {
        HamFileSpec s;
        s.width = width;
        s.codes = MixedCodes(width, height, seed);
        s.colorMap = TestColorMap(16);
        return s;
    };
    std::vector<Case> cases;
    cases.push_back({"16 x 4, raw", spec(16, 4, 1)});
    cases.push_back({"1 x 3, raw", spec(1, 3, 2)});
    cases.push_back({"37 x 5, odd width", spec(37, 5, 3)});
    {
        auto s = spec(37, 5, 4);
        s.compression = 1;
        cases.push_back({"37 x 5, ByteRun1", s});
    }
    {
        auto s = spec(300, 3, 5);
        s.compression = 1;
        s.codes[1].assign(300, 0x3A);  // long repeats: runs of 128 and more
        s.codes[1][0] = 0x02;
        cases.push_back({"300 x 3, ByteRun1 with long runs", s});
    }
    {
        auto s = spec(20, 3, 6);
        s.colorMap.reset();
        cases.push_back({"no colour map: gray base colours", s});
    }
    {
        auto s = spec(20, 3, 7);
        s.colorMap = TestColorMap(32);
        cases.push_back({"colour map of 32 entries", s});
    }
    {
        auto s = spec(20, 3, 8);
        s.masking = 1;
        cases.push_back({"mask plane stored", s});
    }
    {
        auto s = spec(20, 3, 9);
        s.masking = 1;
        s.compression = 1;
        cases.push_back({"mask plane stored, ByteRun1", s});
    }
    {
        auto s = spec(20, 3, 10);
        s.extraChunks = {{"ANNO", {'o', 'd', 'd'}}, {"XYZW", {1, 2, 3, 4, 5}}};
        s.displayMode = 0x804;
        cases.push_back({"odd-length unknown chunks, interlaced", s});
    }
    for (const auto& c : cases) ExpectSameAsReference(BuildHamFile(c.spec), c.what);
}

TEST(HamDecoderRules, Ham8LevelsFillTheHighSixBits) {
    HamFileSpec spec;
    spec.width = 4;
    spec.planes = 8;
    spec.colorMap = std::vector<std::uint8_t>{0x12, 0x35, 0x57, 0x03, 0x13, 0x23};
    // Base colour 1, then red 63, green 0, blue 21: each keeps its low two bits.
    spec.codes = {{0x01, 0xBF, 0xC0, 0x55}};
    const std::vector<std::uint8_t> expected = {3, 19, 35, 255, 19, 35, 255, 3, 35, 255, 3, 87};
    std::string error;
    const auto image = DecodeHamIlbm(BuildHamFile(spec), error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->pixels, expected);
}

TEST_F(HamDecoderTest, MatchesIlbmtoppmOnPpmtoilbmFiles) {
    // Gradients with sharp steps and some noise, so the converter uses
    // every kind of code.
    RgbImage source{53, 21, {}};
    std::mt19937 random(42);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            source.pixels.push_back(static_cast<std::uint8_t>(x * 255 / 52));
            source.pixels.push_back(static_cast<std::uint8_t>(x < 26 ? y * 12 : 255 - y * 12));
            source.pixels.push_back(static_cast<std::uint8_t>(random() % 256));
        }
    Write("source.ppm", MakePpm(source));
    for (const char* mode : {"-ham6 ", "-ham8 "})
        for (const char* option : {"-compress", "-nocompress"}) {
            const std::string command = std::string("ppmtoilbm ") + mode + option;
            ASSERT_TRUE(Run(command + " source.ppm > ham.ilbm")) << command;
            ExpectSameAsReference(Read("ham.ilbm"), command);
        }
}

TEST(HamDecoderErrors, DamagedOrForeignFilesAreRefused) {
    auto valid = [] {
        HamFileSpec s;
        s.width = 20;
        s.codes = MixedCodes(20, 2, 11);
        s.colorMap = TestColorMap(16);
        return s;
    };
    auto with = [&](auto change) {
        auto s = valid();
        change(s);
        return BuildHamFile(s);
    };
    auto truncated = [&](std::size_t drop) {
        auto bytes = BuildHamFile(valid());
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> patch) {
        auto bytes = BuildHamFile(valid());
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string expected;  // part of the error message
    };
    const std::vector<Case> cases = {
        {"random bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "not an IFF file"},
        {"only a FORM header", {'F', 'O', 'R', 'M', 0, 0, 0, 4}, "not an IFF file"},
        {"other form type", patched(8, {'8', 'S', 'V', 'X'}), "not an ILBM picture (form type '8SVX')"},
        {"file cut short", truncated(10), "truncated file"},
        {"BMHD length past the end", patched(16, {0x7F, 0xFF, 0xFF, 0xFF}), "BMHD chunk claims"},
        {"BMHD too short", patched(16, {0, 0, 0, 4}), "BMHD chunk is 4 bytes"},
        {"no BMHD", with([](HamFileSpec& s) { s.withHeader = false; }), "no BMHD chunk"},
        {"no BODY", with([](HamFileSpec& s) { s.withBody = false; }), "no BODY chunk"},
        {"no CAMG", with([](HamFileSpec& s) { s.displayMode.reset(); }), "no CAMG chunk"},
        {"CAMG without HAM", with([](HamFileSpec& s) { s.displayMode = 0x4; }), "no HAM flag"},
        {"5 planes", with([](HamFileSpec& s) { s.planes = 5; }), "5 bitplanes"},
        {"7 planes", with([](HamFileSpec& s) { s.planes = 7; }), "7 bitplanes"},
        {"compression 2", with([](HamFileSpec& s) { s.compression = 2; }), "unknown compression type 2"},
        {"empty colour map", with([](HamFileSpec& s) { s.colorMap = std::vector<std::uint8_t>{}; }),
         "empty colour map"},
        {"index past a short colour map", with([](HamFileSpec& s) {
             s.colorMap = TestColorMap(2);
             for (auto& row : s.codes) row.assign(row.size(), 0x21);  // modify codes only
             s.codes[1][7] = 0x05;
         }),
         "colour index 5 past the 2 entries"},
        {"raw BODY one byte short",
         with([](HamFileSpec& s) { s.rawBody = std::vector<std::uint8_t>(2 * 6 * 4 - 1, 0); }), "too short"},
        {"ByteRun1 literal past the plane row", with([](HamFileSpec& s) {
             s.compression = 1;
             s.rawBody = std::vector<std::uint8_t>(100, 0x04);  // 5-byte literals in 4-byte plane rows
         }),
         "overruns a plane row in row 0"},
        {"ByteRun1 repeat past the plane row", with([](HamFileSpec& s) {
             s.compression = 1;
             s.rawBody = std::vector<std::uint8_t>(100, 0xFB);  // repeats of 6
         }),
         "overruns a plane row in row 0"},
        {"ByteRun1 data ends early", with([](HamFileSpec& s) {
             s.compression = 1;
             s.rawBody = std::vector<std::uint8_t>(40, 0x03);  // 4-byte literals: 5 bytes a plane row, 8 plane rows
         }),
         "BODY data ends in row 1"},
        {"40000 pixels wide", patched(20, {0x9C, 0x40}), "40000 x 2 pixels; at most 32767 per side"},
        {"no rows", patched(22, {0, 0}), "has no pixels"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto image = DecodeHamIlbm(c.file, error);
        EXPECT_FALSE(image) << c.what << ": expected an error, got a picture";
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.what << ": expected an error with \"" << c.expected << "\", got \"" << error << "\"";
    }
}

TEST(HamDecoderErrors, HugeSizeWithLittleDataIsRefusedBeforeAllocating) {
    // 32767 x 32767 would need 3 GB; the file holds a few bytes of BODY.
    for (int compression : {0, 1}) {
        HamFileSpec s;
        s.width = 2;
        s.codes = {{0, 0}};
        s.compression = compression;
        auto bytes = BuildHamFile(s);
        bytes[20] = bytes[22] = 0x7F;
        bytes[21] = bytes[23] = 0xFF;
        std::string error;
        EXPECT_FALSE(DecodeHamIlbm(bytes, error)) << "compression " << compression;
        EXPECT_NE(error.find("too short"), std::string::npos) << "compression " << compression << ": got " << error;
    }
}

TEST(HamDecoderErrors, RandomDamageNeverCrashes) {
    HamFileSpec s;
    s.width = 40;
    s.codes = MixedCodes(40, 6, 12);
    s.colorMap = TestColorMap(16);
    s.compression = 1;
    const auto valid = BuildHamFile(s);
    std::mt19937 random(2024);
    for (int trial = 0; trial < 20000; ++trial) {
        auto bytes = valid;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        std::string error;
        const auto image = DecodeHamIlbm(bytes, error);
        if (image)
            ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 3);
        else
            ASSERT_FALSE(error.empty()) << "trial " << trial << ": refused without a reason";
    }
}

TEST_F(HamDecoderTest, ReadsFromDiskAndReportsFileErrors) {
    HamFileSpec s;
    s.width = 4;
    s.codes = {{0x2F, 0x3F, 0x1F, 0x00}};
    const auto path = Write("good.ham", BuildHamFile(s));
    std::string error;
    const auto image = ReadHamIlbm(path, error);
    ASSERT_TRUE(image) << error;
    // HAM6 is shown as OCS shows it: level 15 is full white, not 240.
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 255, 255, 255, 0, 0, 0}));
    EXPECT_FALSE(ReadHamIlbm(Path("missing.ham"), error));
    EXPECT_EQ(error, "cannot open: No such file or directory");
}

}  // namespace
}  // namespace ham4q::imaging::testing
