// The span encoder against the pixel steps it stands for, on random
// palettes, rows and error entries, cut into random spans: the same codes
// and the same error entries for the row below, row after row, with the
// palette's colours packed in the nearest table and without.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/picture.h"
#include "modules/classic/engine/encoder.h"
#include "modules/classic/engine/encoder_row.h"
#include "modules/classic/engine/nearest_table.h"

namespace ham4q_test {
namespace {

using ham4q::ColourEngine;

struct RowResult {
    std::vector<std::uint8_t> codes;
    std::vector<std::int16_t> red, green, blue;  // the entries for the row below
    bool operator==(const RowResult&) const = default;
};

struct Entries {
    std::vector<std::int16_t> red, green, blue;
};

std::int16_t WithError(std::uint8_t source, std::int16_t entry) {
    int level = source + (entry >> 4);
    level = level > 255 ? 255 : level;
    return static_cast<std::int16_t>(level < 0 ? 0 : level);
}

// The row as the row driver encodes it pixel by pixel: the entries from
// the row above in the first half of each error row, the row below's
// collected in the second.
RowResult ByPixels(ColourEngine& engine, const std::uint8_t* rgb, int width, const Entries& above) {
    std::vector<std::int16_t> red(above.red), green(above.green), blue(above.blue);
    for (auto* rows : {&red, &green, &blue}) rows->resize(2 * static_cast<std::size_t>(width), 0);
    engine.errorWidth = width;
    engine.errRed = red.data();
    engine.errGreen = green.data();
    engine.errBlue = blue.data();
    ham4q::StartEncodingRow(engine);
    RowResult result;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* s = rgb + 3 * x;
        const ham4q::Pixel pixel{WithError(s[0], red[x]), WithError(s[1], green[x]), WithError(s[2], blue[x])};
        result.codes.push_back(ham4q::EncodePixel(engine, pixel, static_cast<std::int16_t>(x)));
    }
    result.red.assign(red.begin() + width, red.end());
    result.green.assign(green.begin() + width, green.end());
    result.blue.assign(blue.begin() + width, blue.end());
    return result;
}

// The row through EncodeSpan, in spans that end at random places.
RowResult BySpans(const ColourEngine& engine, const std::uint8_t* rgb, int width, const Entries& above,
                  std::mt19937& random) {
    RowResult result{std::vector<std::uint8_t>(static_cast<std::size_t>(width)), above.red, above.green, above.blue};
    ham4q::EncodingRow row;
    row.rgb = rgb;
    row.errRed = result.red.data();
    row.errGreen = result.green.data();
    row.errBlue = result.blue.data();
    row.codes = result.codes.data();
    row.width = width;
    while (row.next < width) {
        const int end = row.next + 1 + static_cast<int>(random() % 70);
        ham4q::EncodeSpan(engine, row, end);
    }
    return result;
}

// A palette of nibble levels (packed into the nearest table) or of any
// levels up to 255.
void RandomPalette(ColourEngine& engine, bool nibbles, std::mt19937& random) {
    for (int k = 0; k < ham4q::kBaseColours; ++k)
        for (std::uint16_t* levels : {engine.paletteRed, engine.paletteGreen, engine.paletteBlue})
            levels[k] = static_cast<std::uint16_t>(nibbles ? 16 * (random() % 16) : random() % 256);
    ham4q::BuildNearestTable(engine);
    ASSERT_EQ(engine.nearestPackedColours, nibbles);
}

TEST(EncodeSpan, AgreesWithThePixelStepsOnRandomRows) {
    struct Case {
        const char* name;
        bool nibbles;
        ham4q::pictures::Picture picture;
        int entrySpread;  // first row's entries from above: up to this far from 0
    };
    const Case cases[] = {
        {"noise, packed palette", true, ham4q::pictures::Noise(301, 12, 5), 0},
        {"noise, any levels", false, ham4q::pictures::Noise(301, 12, 6), 0},
        {"smooth, packed palette", true, ham4q::pictures::Smooth(257, 12, 7), 0},
        {"smooth, any levels", false, ham4q::pictures::Smooth(257, 12, 8), 0},
        {"noise, entries near the 16-bit ends", true, ham4q::pictures::Noise(130, 6, 9), 32767},
        {"one column", false, ham4q::pictures::Noise(1, 20, 10), 4000},
        {"two columns", true, ham4q::pictures::Noise(2, 20, 11), 4000},
    };
    std::mt19937 random(23);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = c.picture.width;
        ColourEngine pixels, spans;
        RandomPalette(pixels, c.nibbles, random);
        for (int k = 0; k < ham4q::kBaseColours; ++k) {
            spans.paletteRed[k] = pixels.paletteRed[k];
            spans.paletteGreen[k] = pixels.paletteGreen[k];
            spans.paletteBlue[k] = pixels.paletteBlue[k];
        }
        ham4q::BuildNearestTable(spans);
        Entries above{std::vector<std::int16_t>(static_cast<std::size_t>(width)),
                      std::vector<std::int16_t>(static_cast<std::size_t>(width)),
                      std::vector<std::int16_t>(static_cast<std::size_t>(width))};
        if (c.entrySpread > 0)
            for (auto* entries : {&above.red, &above.green, &above.blue})
                for (auto& entry : *entries)
                    entry =
                        static_cast<std::int16_t>(static_cast<int>(random() % (2 * c.entrySpread + 1)) - c.entrySpread);
        for (int y = 0; y < c.picture.height; ++y) {
            SCOPED_TRACE("row " + std::to_string(y));
            const std::uint8_t* rgb = c.picture.At(0, y);
            const RowResult expected = ByPixels(pixels, rgb, width, above);
            const RowResult got = BySpans(spans, rgb, width, above, random);
            ASSERT_EQ(got.codes, expected.codes);
            ASSERT_EQ(got.red, expected.red);
            ASSERT_EQ(got.green, expected.green);
            ASSERT_EQ(got.blue, expected.blue);
            above = {expected.red, expected.green, expected.blue};
        }
    }
}

}  // namespace
}  // namespace ham4q_test
