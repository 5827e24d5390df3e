// The encoder's invariants: what it writes decodes in the view decoder,
// under the chip set it targeted, to what it meant; every row starts with
// a base colour; the codes are the same for any number of threads; and a
// picture that the palette can hold exactly comes out lossless.
#include "modules/quality/engine/quality_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "format/display/ham_display.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "modules/quality/engine/ham_ilbm_file.h"

namespace ham4q::hamx::testing {
namespace {

struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgb;
    std::span<const std::uint8_t> Row(int y) const {
        return std::span(rgb).subspan(3 * static_cast<std::size_t>(width) * y, 3 * static_cast<std::size_t>(width));
    }
};

// Smooth gradients, a sharp edge and noise: every kind of code gets used.
Picture Photo(int width, int height) {
    Picture p{width, height, {}};
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 24);
            p.rgb.push_back(static_cast<std::uint8_t>(x * 255 / width));
            p.rgb.push_back(static_cast<std::uint8_t>(x < width / 2 ? y * 255 / height : 230 - noise));
            p.rgb.push_back(static_cast<std::uint8_t>((x * y + noise * 3) & 255));
        }
    return p;
}

struct Encoded {
    display::HamDisplay display;
    std::vector<std::uint8_t> colourMap;
    std::vector<std::vector<std::uint8_t>> codes;
};

// Both passes as a host drives them: the rows twice, one at a time.
Encoded Encode(const Picture& picture, const EncoderSettings& settings) {
    WorkerGroup workers;
    PaletteBuilder builder(settings, picture.height);
    for (int y = 0; y < picture.height; ++y) builder.AddRow(picture.Row(y));
    const Palette palette = builder.Build(workers);
    Encoded out{palette.grid.display, palette.ColourMap(), {}};
    RowEncoder encoder(settings, palette, picture.width, workers);
    for (int y = 0; y < picture.height; ++y) {
        encoder.PushRow(picture.Row(y));
        while (auto codes = encoder.PopCodes()) out.codes.push_back(std::move(*codes));
    }
    encoder.Finish();
    while (auto codes = encoder.PopCodes()) out.codes.push_back(std::move(*codes));
    return out;
}

// What the encoder meant: its codes as the display it targeted shows them.
std::vector<std::uint8_t> ModelDecode(const Encoded& encoded, int width) {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
    const auto registers = display::Registers(encoded.display, encoded.colourMap);
    for (const auto& codes : encoded.codes) {
        display::DecodeRow(encoded.display, codes, registers, row);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

const char* Name(Quality q) { return q == Quality::Fast ? "fast" : q == Quality::Good ? "good" : "best"; }
const char* Name(Dither d) {
    switch (d) {
        case Dither::None: return "none";
        case Dither::FloydSteinberg: return "fs";
        case Dither::Ordered: return "ordered";
        case Dither::SierraLite: return "sierra";
        case Dither::Atkinson: return "atkinson";
        case Dither::JarvisJudiceNinke: return "jjn";
        case Dither::Seen: return "seen";
    }
    return "?";
}

using display::ChipSet;

struct Target {
    HamMode mode;
    ChipSet chips;
};
constexpr Target kTargets[] = {
    {HamMode::Ham6, ChipSet::Ocs}, {HamMode::Ham6, ChipSet::Aga}, {HamMode::Ham8, ChipSet::Aga}};

// Every target, quality and dithering; the best quality, whose coder is
// the good one's with a wider beam, only undithered, as its palette search
// is slow.
std::vector<EncoderSettings> EverySetting() {
    std::vector<EncoderSettings> all;
    for (const Target target : kTargets) {
        for (const Quality quality : {Quality::Fast, Quality::Good})
            for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Ordered, Dither::SierraLite,
                                        Dither::Atkinson, Dither::JarvisJudiceNinke, Dither::Seen})
                all.push_back({target.mode, quality, dither, 0, target.chips});
        all.push_back({target.mode, Quality::Best, Dither::None, 0, target.chips});
    }
    return all;
}

std::string Describe(const EncoderSettings& s) {
    return std::string(s.mode == HamMode::Ham6 ? "HAM6 " : "HAM8 ") + std::string(display::ChipSetName(s.chips)) + " " +
           Name(s.quality) + " dither " + Name(s.dither);
}

TEST(HamxEncoder, ViewShowsWhatTheEncoderMeantAndThreadsChangeNothing) {
    const Picture picture = Photo(29, 70);  // rows for more than one batch of 3 and of 8 threads
    for (EncoderSettings settings : EverySetting()) {
        const std::string what = Describe(settings);
        settings.threads = 1;
        const Encoded serial = Encode(picture, settings);
        ASSERT_EQ(serial.codes.size(), static_cast<std::size_t>(picture.height)) << what;
        for (const int threads : {3, 8}) {
            settings.threads = threads;
            const Encoded parallel = Encode(picture, settings);
            EXPECT_EQ(parallel.colourMap, serial.colourMap) << what << ", " << threads << " threads";
            EXPECT_EQ(parallel.codes, serial.codes) << what << ", " << threads << " threads";
        }
        const int levelBits = FormatOf(settings.mode).levelBits;
        for (std::size_t y = 0; y < serial.codes.size(); ++y)
            ASSERT_EQ(serial.codes[y][0] >> levelBits, 0) << what << ": row " << y << " starts with a modify code";
        for (const bool byteRun1 : {false, true}) {
            std::string error;
            const auto view = imaging::DecodeHamIlbm(
                HamIlbmFile(settings.mode, picture.width, serial.colourMap, serial.codes, byteRun1), error,
                serial.display.chips);
            ASSERT_TRUE(view) << what << ": " << error;
            EXPECT_EQ(view->pixels, ModelDecode(serial, picture.width)) << what;
        }
    }
}

TEST(HamxEncoder, PictureThePaletteHoldsIsLossless) {
    // As many colours on the grid as there are base colours, in stripes
    // and scattered, so modify codes cannot reach them all.
    for (const Target target : kTargets)
        for (const Quality quality : {Quality::Fast, Quality::Good, Quality::Best}) {
            const LevelGrid grid = GridOf(target.mode, target.chips);
            const HamFormat format = grid.format;
            std::mt19937 random(9);
            std::vector<std::array<std::uint8_t, 3>> colours;
            for (int k = 0; k < format.baseColours; ++k) {
                std::array<std::uint8_t, 3> colour;
                for (auto& c : colour)
                    c = static_cast<std::uint8_t>(grid.Value(0, static_cast<int>(random() % (format.MaxLevel() + 1))));
                colours.push_back(colour);
            }
            Picture picture{90, 20, {}};
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const auto& colour = colours[(y % 2 ? random() : static_cast<unsigned>(x / 3)) % colours.size()];
                    picture.rgb.insert(picture.rgb.end(), colour.begin(), colour.end());
                }
            const EncoderSettings settings{target.mode, quality, Dither::None, 2, target.chips};
            const Encoded encoded = Encode(picture, settings);
            EXPECT_EQ(ModelDecode(encoded, picture.width), picture.rgb) << Describe(settings);
        }
}

// Rows that start on a base colour and change one gun a pixel to a level
// of the grid: only modify codes of every gun show them, and every
// quality shows them exactly, on any number of threads.
TEST(HamxEncoder, RowsThatNeedModifyCodesAreLossless) {
    for (const Target target : kTargets) {
        std::mt19937 random(11);
        const GunLowBits low = GunLowBits{1, 3, 0};
        Palette palette{GridOf(target.mode, target.chips, low), {}};
        const int levels = palette.grid.format.MaxLevel() + 1;
        auto level = [&] { return static_cast<std::uint8_t>(random() % static_cast<unsigned>(levels)); };
        for (int k = 0; k < palette.grid.format.baseColours; ++k)
            palette.entries.push_back({level(), level(), level()});
        Picture picture{41, 19, {}};
        for (int y = 0; y < picture.height; ++y) {
            Levels held = palette.entries[random() % palette.entries.size()];
            for (int x = 0; x < picture.width; ++x) {
                if (x > 0) held[static_cast<std::size_t>((x + y) % 3)] = level();
                for (int c = 0; c < 3; ++c)
                    picture.rgb.push_back(
                        static_cast<std::uint8_t>(palette.grid.Value(c, held[static_cast<std::size_t>(c)])));
            }
        }
        for (const Quality quality : {Quality::Fast, Quality::Good, Quality::Best})
            for (const int threads : {1, 3}) {
                const EncoderSettings settings{target.mode, quality, Dither::None, threads, target.chips};
                WorkerGroup workers;
                Encoded encoded{palette.grid.display, palette.ColourMap(), {}};
                RowEncoder encoder(settings, palette, picture.width, workers);
                for (int y = 0; y < picture.height; ++y) encoder.PushRow(picture.Row(y));
                encoder.Finish();
                while (auto codes = encoder.PopCodes()) encoded.codes.push_back(std::move(*codes));
                EXPECT_EQ(ModelDecode(encoded, picture.width), picture.rgb)
                    << Describe(settings) << ", " << threads << " threads";
            }
    }
}

// A best export on N threads starts N - 1 workers in all, for the palette's
// refinement and every batch of rows (independent or on a wavefront),
// however many steps it takes.
TEST(HamxEncoder, BestStartsOnlyTheThreadsItUses) {
    const Picture picture = Photo(45, 70);
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg}) {
        for (const int threads : {1, 2, 5}) {
            WorkerGroup workers;
            const EncoderSettings settings{HamMode::Ham6, Quality::Best, dither, threads, ChipSet::Ocs};
            PaletteBuilder builder(settings, picture.height);
            for (int y = 0; y < picture.height; ++y) builder.AddRow(picture.Row(y));
            RowEncoder encoder(settings, builder.Build(workers), picture.width, workers);
            for (int y = 0; y < picture.height; ++y) encoder.PushRow(picture.Row(y));
            encoder.Finish();
            EXPECT_EQ(workers.ThreadsStarted(), static_cast<std::size_t>(threads - 1))
                << threads << " threads, dither " << Name(dither);
        }
    }
}

// The beams' error diffusion runs its rows on a wavefront, each row
// starting once the first pixels of the row above have settled: the same
// codes as one row after the other, for rows wider than the stretch a
// beam needs to settle and batches that end mid-picture, with kernels
// that reach one row down and two (Jarvis-Judice-Ninke, seen).
TEST(HamxEncoder, DiffusedBeamRowsOnAWavefrontAreTheSerialOnes) {
    const Picture picture = Photo(160, 37);
    for (const Target target : kTargets)
        for (const Quality quality : {Quality::Good, Quality::Best})
            for (const Dither dither : {Dither::FloydSteinberg, Dither::JarvisJudiceNinke, Dither::Seen}) {
                // The same coder with a wider beam: on one target.
                if (quality == Quality::Best && (target.mode != HamMode::Ham6 || target.chips != ChipSet::Ocs))
                    continue;
                EncoderSettings settings{target.mode, quality, dither, 1, target.chips};
                const Encoded serial = Encode(picture, settings);
                for (const int threads : {2, 3, 8}) {
                    settings.threads = threads;
                    EXPECT_EQ(Encode(picture, settings).codes, serial.codes)
                        << Describe(settings) << ", " << threads << " threads";
                }
            }
}

TEST(HamxEncoder, RowOfTheWrongWidthIsRefused) {
    const Picture picture = Photo(10, 2);
    Histogram histogram(HamMode::Ham6, ChipSet::Ocs);
    histogram.AddRow(picture.Row(0));
    WorkerGroup workers;
    RowEncoder encoder({HamMode::Ham6, Quality::Fast, Dither::None, 1}, BuildPalette(histogram), 11, workers);
    EXPECT_THROW(encoder.PushRow(picture.Row(0)), std::invalid_argument);
}

}  // namespace
}  // namespace ham4q::hamx::testing
