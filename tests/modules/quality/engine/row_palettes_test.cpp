// Per-row palettes: a picture whose rows need different colours comes out
// exact with a palette per row and not with one; a row never changes more
// registers than it may; and the palettes, and the codes made with them,
// are the same for any number of threads.
#include "modules/quality/engine/row_palettes.h"

#include <gtest/gtest.h>

#include <random>

#include "format/display/ham_display.h"
#include "modules/quality/engine/quality_encoder.h"

namespace ham4q::hamx::testing {
namespace {

// An RGB picture held as one packed buffer, three bytes a pixel, rows from the top with no
// padding; Row relies on rgb holding 3 * width * height bytes.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgb;
    // A view into rgb, not a copy, so it holds only while the picture lives and rgb is not
    // resized. For a width of 32, row 1 is the 96 bytes from offset 96.
    std::span<const std::uint8_t> Row(int y) const {
        return std::span(rgb).subspan(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(y),
                                      3 * static_cast<std::size_t>(width));
    }
};

// What one run of Encode yields. The rows are empty when the settings allow no row changes, and
// Shown takes that as the sign to use the one palette for the whole picture.
struct Encoded {
    Palette palette;
    RowPalettes rows;
    std::vector<std::vector<std::uint8_t>> codes;
};

// Runs over the picture twice: the builder has to see every row before it can build palettes, and
// only then are the rows coded with them.
Encoded Encode(const Picture& picture, const EncoderSettings& settings) {
    // Declared first and so destroyed last, after the encoder that is given it.
    WorkerGroup workers;
    PaletteBuilder builder(settings, picture.height);
    for (int y = 0; y < picture.height; ++y) builder.AddRow(picture.Row(y));
    Encoded out{builder.Build(workers), {}, {}};
    // The row palettes are built from the finished picture palette, so Build has to come first.
    if (settings.rowChanges > 0) out.rows = builder.BuildRows(out.palette, workers);
    auto encoder = settings.rowChanges > 0
                       ? std::make_unique<RowEncoder>(settings, out.palette, out.rows, picture.width, workers)
                       : std::make_unique<RowEncoder>(settings, out.palette, picture.width, workers);
    // Codes are taken out as soon as they are ready, which need not be one row for each row
    // pushed. Shown pairs codes[y] with picture row y, so they are kept in the order they come
    // out.
    for (int y = 0; y < picture.height; ++y) {
        encoder->PushRow(picture.Row(y));
        while (auto codes = encoder->PopCodes()) out.codes.push_back(std::move(*codes));
    }
    // Rows still held back come out only after this, hence the second drain.
    encoder->Finish();
    while (auto codes = encoder->PopCodes()) out.codes.push_back(std::move(*codes));
    return out;
}

// The codes as the display shows them, each row with its own palette.
std::vector<std::uint8_t> Shown(const Encoded& encoded, int width, int rowsPerPalette = 1) {
    // Only row gets a size here; pixels starts empty and grows by one decoded row at a time.
    std::vector<std::uint8_t> pixels, row(3 * static_cast<std::size_t>(width));
    const display::HamDisplay& shownOn = encoded.palette.grid.display;
    for (std::size_t y = 0; y < encoded.codes.size(); ++y) {
        // The division maps a row to its palette: with two rows per palette, rows 0 and 1 use
        // palette 0 and row 6 uses palette 3.
        const std::vector<Levels>& entries =
            encoded.rows.empty() ? encoded.palette.entries : encoded.rows[y / static_cast<std::size_t>(rowsPerPalette)];
        const auto registers = display::Registers(shownOn, Palette{encoded.palette.grid, entries}.ColourMap());
        display::DecodeRow(shownOn, encoded.codes[y], registers, row);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// Two rows of 16 colours each, every pixel differing from its neighbour
// in all three guns (so only a base colour shows it), and no colour of
// one row in the other: 32 colours that need base codes.
Picture TwoRowsOfTheirOwn() {
    Picture p{32, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 32; ++x) {
            const int i = x % 16;
            // The multipliers 7 and 11 are odd, so a step of one in l changes every gun, also at
            // the wrap from 15 to 0. Equal l in both rows still gives different colours: l = 1 has
            // green level 7 in row 0 and 10 in row 1.
            const int l = y == 0 ? i : 15 - i;  // OCS levels
            p.rgb.push_back(static_cast<std::uint8_t>(17 * l));
            p.rgb.push_back(static_cast<std::uint8_t>(17 * ((l * 7 + 3 * y) % 16)));
            p.rgb.push_back(static_cast<std::uint8_t>(17 * ((l * 11 + 5 + 8 * y) % 16)));
        }
    return p;
}

// A ramp of its own slope for each gun plus up to 89 of noise, wrapped at 256: x = 40, y = 10, c =
// 2 gives 690 plus noise, which starts from 178. The fixed seed makes the picture the same in
// every run.
Picture Noise(int width, int height, unsigned seed) {
    Picture p{width, height, {}};
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb.push_back(
                    static_cast<std::uint8_t>((x * (c + 1) * 5 + y * 9 + static_cast<int>(random() % 90)) & 255));
    return p;
}

TEST(RowPalettes, RowsThatNeedTheirOwnColoursAreExactOnlyWithTheirOwnPalettes) {
    const Picture picture = TwoRowsOfTheirOwn();
    struct Case {
        const char* what;
        int rowChanges;
        bool exact;
    };
    // Sixteen changes let the second row replace all sixteen colours of the first. The lossy case
    // shows that the picture really is beyond one palette.
    const Case cases[] = {{"one palette", 0, false}, {"a palette per row", 16, true}};
    for (const auto& c : cases) {
        EncoderSettings settings;
        settings.quality = Quality::Best;
        settings.dither = Dither::None;
        settings.rowChanges = c.rowChanges;
        const Encoded encoded = Encode(picture, settings);
        const auto shown = Shown(encoded, picture.width);
        std::size_t wrong = 0;
        // Counts samples, not pixels: a pixel wrong in all three guns adds 3.
        for (std::size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != picture.rgb[i] ? 1 : 0;
        if (c.exact)
            EXPECT_EQ(wrong, 0u) << c.what << ": expected exact, got " << wrong << " wrong samples";
        else
            EXPECT_GT(wrong, 0u) << c.what << ": expected loss, got an exact picture";
    }
}

TEST(RowPalettes, ARowNeverChangesMoreRegistersThanItMay) {
    const Picture picture = Noise(48, 24, 3);
    struct Case {
        HamMode mode;
        display::ChipSet chips;
        int changes;
    };
    const Case cases[] = {{HamMode::Ham6, display::ChipSet::Ocs, 1}, {HamMode::Ham6, display::ChipSet::Ocs, 2},
                          {HamMode::Ham6, display::ChipSet::Ocs, 4}, {HamMode::Ham6, display::ChipSet::Aga, 3},
                          {HamMode::Ham8, display::ChipSet::Aga, 1}, {HamMode::Ham8, display::ChipSet::Aga, 5}};
    for (const auto& c : cases) {
        EncoderSettings settings;
        settings.mode = c.mode;
        settings.chips = c.chips;
        settings.quality = Quality::Best;
        settings.dither = Dither::None;
        settings.rowChanges = c.changes;
        const Encoded encoded = Encode(picture, settings);
        // Stops the test here on a wrong count; with no rows the loop below would check nothing.
        ASSERT_EQ(encoded.rows.size(), static_cast<std::size_t>(picture.height));
        int most = 0;
        // Starts at 1 because the limit is between a row and the one above it, which row 0 lacks.
        for (std::size_t y = 1; y < encoded.rows.size(); ++y) {
            const int changed = ChangedEntries(encoded.rows[y - 1], encoded.rows[y]);
            most = std::max(most, changed);
            EXPECT_LE(changed, c.changes) << "K = " << c.changes << ", row " << y << ": expected at most " << c.changes
                                          << " changes, got " << changed;
        }
        // The rows do use what they may: noise gains from new colours.
        EXPECT_GT(most, 0) << "K = " << c.changes << ": no row changed a register";
    }
}

TEST(RowPalettes, ThreadsChangeNeitherThePalettesNorTheCodes) {
    const Picture picture = Noise(40, 20, 9);
    // With 16 a row can take a wholly new set of sixteen colours; with 3 its palette is tied to
    // that of the row before.
    for (const int changes : {16, 3}) {
        EncoderSettings settings;
        settings.quality = Quality::Best;
        // Error diffusion makes each row's codes depend on the row above, so a wrong order between
        // threads would show in the codes.
        settings.dither = Dither::FloydSteinberg;
        settings.rowChanges = changes;
        settings.threads = 1;
        const Encoded one = Encode(picture, settings);
        settings.threads = 5;
        const Encoded five = Encode(picture, settings);
        // Compared before the codes, so a failure tells whether the palettes already differ or
        // only the coding does.
        EXPECT_EQ(one.rows, five.rows) << "K = " << changes << ": palettes";
        EXPECT_EQ(one.codes, five.codes) << "K = " << changes << ": codes";
    }
}

TEST(RowPalettes, PairsOfRowsShareAPalette) {
    const Picture picture = Noise(24, 7, 4);
    EncoderSettings settings;
    settings.quality = Quality::Good;
    settings.dither = Dither::None;
    settings.rowChanges = 16;
    settings.rowsPerPalette = 2;
    const Encoded encoded = Encode(picture, settings);
    // Three full pairs and a last palette for row 6 alone.
    EXPECT_EQ(encoded.rows.size(), 4u) << "expected a palette for each pair of 7 rows";
    // Each row's codes are made for its pair's palette: every pixel shown
    // is no further from the picture than one palette for all would leave.
    settings.rowChanges = 0;
    const Encoded single = Encode(picture, settings);
    auto error = [&](const std::vector<std::uint8_t>& shown) {
        std::int64_t sum = 0;
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap.
        for (std::size_t i = 0; i < shown.size(); ++i) sum += (shown[i] - picture.rgb[i]) * (shown[i] - picture.rgb[i]);
        return sum;
    };
    // Compares totals over the picture. The 2 must match rowsPerPalette: with the default of 1,
    // rows 4 to 6 would index past the four palettes.
    EXPECT_LT(error(Shown(encoded, picture.width, 2)), error(Shown(single, picture.width)));
}

}  // namespace
}  // namespace ham4q::hamx::testing
