// Pictures read from their file as rows are asked for give the same rows
// as the same bytes decoded from memory, in any block size and any order
// of rows, and a file cut between two walks over the rows is a row error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/imaging/file_bytes.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_fixture.h"
#include "host/imaging/png_reader.h"
#include "host/imaging/pnm_reader.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows in the order given (each index once or more), kept by row.
std::vector<Bytes> RowsInOrder(ImageSource& source, const std::vector<int>& order) {
    const ImageFormat& format = source.Format();
    std::vector<Bytes> rows(static_cast<std::size_t>(format.height));
    for (int y : order) {
        Bytes row(format.RowBytes());
        source.ReadRow(y, row);
        EXPECT_TRUE(source.RowError().empty()) << "row " << y << ": " << source.RowError();
        rows[static_cast<std::size_t>(y)] = row;
    }
    return rows;
}

// Top to bottom twice, as the module walks; then bottom to top.
std::vector<std::vector<int>> Orders(int height) {
    std::vector<int> twice, upward;
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < height; ++y) twice.push_back(y);
    for (int y = height - 1; y >= 0; --y) upward.push_back(y);
    return {twice, upward};
}

std::unique_ptr<InputBytes> Input(const std::string& path) {
    std::string error;
    auto input = OpenInput(path, error);
    EXPECT_TRUE(input) << error;
    return input;
}

class StreamedInputTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        RgbImage source{37, 29, {}};
        for (int i = 0; i < 37 * 29 * 3; ++i) source.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 251));
        Write("src.ppm", MakePpm(source));
        ASSERT_TRUE(Run("ppmtopgm src.ppm > src.pgm"));
    }
};

TEST_F(StreamedInputTest, PnmRowsEqualTheWholeFileDecoding) {
    struct Case {
        const char* what;
        const char* command;
    };
    const std::vector<Case> cases = {
        {"raw PPM", "cp src.ppm a"},
        {"raw PPM, maxval 100", "pamdepth 100 src.ppm > a"},
        {"16-bit PPM", "pamdepth 65535 src.ppm > a"},
        {"16-bit PGM, maxval 1000", "pamdepth 1000 src.pgm > a"},
        {"raw PBM", "pamditherbw src.pgm | pamtopnm > a"},
        {"plain PPM", "pnmtopnm -plain src.ppm > a"},
        {"plain PGM", "pnmtopnm -plain src.pgm > a"},
        {"plain PBM", "pamditherbw src.pgm | pamtopnm -plain > a"},
        {"PAM RGB", "pamtopam < src.ppm > a"},
        {"PAM RGB with alpha", "pamtopam < src.ppm > b && pamstack b src.pgm > a"},
        {"PAM grey, 16 bits", "pamdepth 65535 src.pgm | pamtopam > a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Run(c.command)) << c.command;
        const Bytes bytes = Read("a");
        std::string error;
        const auto whole = DecodePnm(bytes, error);
        ASSERT_TRUE(whole) << error;
        std::vector<int> down;
        for (int y = 0; y < whole->Format().height; ++y) down.push_back(y);
        const auto expected = RowsInOrder(*whole, down);
        for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{100}, kReadBlockBytes}) {
            for (const auto& order : Orders(whole->Format().height)) {
                const auto streamed = OpenPnm(Input(Path("a")), error, block);
                ASSERT_TRUE(streamed) << error;
                EXPECT_EQ(streamed->Format().mode, whole->Format().mode);
                EXPECT_EQ(RowsInOrder(*streamed, order), expected) << "blocks of " << block;
            }
        }
    }
}

TEST_F(StreamedInputTest, PngRowsEqualTheWholeDecoding) {
    PngFixture rgb{61, 23, 2, 8, false, {}, {}};
    for (int i = 0; i < 61 * 23 * 3; ++i) rgb.rows.push_back(static_cast<std::uint8_t>(i * 13 % 256));
    PngFixture interlaced = rgb;
    interlaced.interlaced = true;
    PngFixture wide{61, 23, 0, 16, false, {}, {}};
    for (int i = 0; i < 61 * 23 * 2; ++i) wide.rows.push_back(static_cast<std::uint8_t>(i * 29 % 256));
    struct Case {
        const char* what;
        PngFixture png;
    };
    for (const auto& c : std::vector<Case>{{"RGB", rgb}, {"interlaced", interlaced}, {"16-bit grey", wide}}) {
        SCOPED_TRACE(c.what);
        const auto path = Write("a.png", MakePng(c.png));
        std::string error;
        const auto whole = DecodePng(Read("a.png"), error);
        ASSERT_TRUE(whole) << error;
        std::vector<int> down;
        for (int y = 0; y < c.png.height; ++y) down.push_back(y);
        const auto expected = RowsInOrder(*whole, down);
        // No picture is small enough to be decoded whole: each walk from
        // the top decodes the file again (an interlaced one is still held).
        const PngReadOptions rowByRow{0, 100, {}};
        for (const auto& order : Orders(c.png.height)) {
            const auto streamed = OpenPng(Input(path), error, rowByRow);
            ASSERT_TRUE(streamed) << error;
            EXPECT_EQ(RowsInOrder(*streamed, order), expected);
        }
        const auto opened = OpenImage(path, error);
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(RowsInOrder(*opened, down), expected);
    }
}

// Reads every row, cuts the file to `keep` bytes, then reads the rows
// again: the error the source reports, and the row it came at.
struct SecondWalk {
    std::string error;
    int firstBadRow = -1;
};
SecondWalk CutBetweenWalks(ImageSource& source, const std::string& path, std::uintmax_t keep) {
    const ImageFormat& format = source.Format();
    Bytes row(format.RowBytes());
    for (int y = 0; y < format.height; ++y) source.ReadRow(y, row);
    EXPECT_TRUE(source.RowError().empty()) << source.RowError();
    std::filesystem::resize_file(path, keep);
    SecondWalk walk;
    for (int y = 0; y < format.height && walk.firstBadRow < 0; ++y) {
        source.ReadRow(y, row);
        if (!source.RowError().empty()) walk = {std::string(source.RowError()), y};
    }
    return walk;
}

TEST_F(StreamedInputTest, AFileCutBetweenWalksIsARowError) {
    ASSERT_TRUE(Run("pamdepth 65535 src.ppm > wide.ppm && pnmtopnm -plain src.pgm > plain.pgm"));
    const Bytes png = MakePng(PngFixture{37, 29, 0, 8, false, Bytes(37 * 29, 77), {}});
    Write("a.png", png);
    struct Case {
        const char* what;
        const char* file;
        std::uintmax_t keep;  // bytes left by the cut
        int lastGoodRow;      // the cut is found by this row at the latest (blocks may see it sooner)
        const char* error;
    };
    const std::uintmax_t ppmHeader = Read("src.ppm").size() - 37 * 29 * 3;
    const std::uintmax_t wideHeader = Read("wide.ppm").size() - 37 * 29 * 6;
    const std::vector<Case> cases = {
        {"raw PPM, cut in row 10", "src.ppm", ppmHeader + 37 * 3 * 10 + 5, 10, "truncated PNM file"},
        {"16-bit PPM, one byte short", "wide.ppm", wideHeader + 37 * 29 * 6 - 1, 28, "truncated PNM file"},
        {"plain PGM, cut to its half", "plain.pgm", Read("plain.pgm").size() / 2, 15, "truncated PNM file"},
        {"PNG decoded each walk, cut to its half", "a.png", png.size() / 2, 28, "truncated PNG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::unique_ptr<ImageSource> source = std::string(c.file).ends_with(".png")
                                                  ? OpenPng(Input(Path(c.file)), error, PngReadOptions{0, 64, {}})
                                                  : OpenImage(Path(c.file), error);
        ASSERT_TRUE(source) << error;
        const SecondWalk walk = CutBetweenWalks(*source, Path(c.file), c.keep);
        EXPECT_EQ(walk.error, c.error);
        EXPECT_GE(walk.firstBadRow, 0);
        EXPECT_LE(walk.firstBadRow, c.lastGoodRow);
        // Once damaged, the source stays so.
        Bytes row(source->Format().RowBytes());
        source->ReadRow(0, row);
        EXPECT_EQ(source->RowError(), c.error);
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing
