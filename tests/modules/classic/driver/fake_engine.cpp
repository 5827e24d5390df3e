#include "fake_engine.h"

#include <gtest/gtest.h>

namespace ham4q::testing {

EngineRecord& Engine() {
    static EngineRecord record;
    return record;
}

namespace {

bool AllocTable(ColourEngine&) { return true; }
void ReleaseTable(ColourEngine&) { ++Engine().candidateReleases; }
void Census(ColourEngine& engine, const std::uint8_t* rgb, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x)
        Engine().census.push_back({static_cast<std::int16_t>(x), rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2],
                                   engine.heldRed, engine.prevCode});
}
void Palette(ColourEngine&) { ++Engine().palettes; }
void NearestTable(ColourEngine&) { ++Engine().nearestTables; }

// The entries hold 16 times the error; the shift is a floor division, so
// -1 stays -1.  The sum is clamped to a level.
std::int16_t WithError(std::int16_t source, std::int16_t entry) {
    int level = source + (entry >> 4);
    if (level > 255) level = 255;
    if (level < 0) level = 0;
    return static_cast<std::int16_t>(level);
}

void EncodeSpan(const ColourEngine&, EncodingRow& row, std::int32_t end) {
    EngineRecord& record = Engine();
    for (; row.next < end; ++row.next) {
        const std::int32_t x = row.next;
        const auto column = static_cast<std::int16_t>(x);
        const std::uint8_t* source = row.rgb + 3 * x;
        const Pixel pixel{WithError(source[0], row.errRed[x]), WithError(source[1], row.errGreen[x]),
                          WithError(source[2], row.errBlue[x])};
        row.errRed[x] = row.errGreen[x] = row.errBlue[x] = 0;
        record.encoded.push_back(
            {column, pixel.red, pixel.green, pixel.blue, static_cast<std::uint32_t>(row.heldRed), row.prevCode});
        const std::uint8_t code = record.codeFor ? record.codeFor(column) : 0;
        row.codes[x] = code;
        row.prevCode = code;
        if (record.afterEncode) record.afterEncode(column, row);
    }
}

// The driver tries census rows on worker threads only with the engine's
// cached search and a picture large enough, which the driver's tests never
// give it.
void ReadyForTrial(ColourEngine&) { ADD_FAILURE() << "a census row was tried on a worker thread"; }
void TryRow(const ColourEngine&, const std::uint8_t*, std::int32_t, TriedCensusRow&) {
    ADD_FAILURE() << "a census row was tried on a worker thread";
}
bool TakeTriedRow(ColourEngine&, const TriedCensusRow&) {
    ADD_FAILURE() << "a census row was tried on a worker thread";
    return false;
}

}  // namespace

const EngineSteps kRecordingSteps = {AllocTable, ReleaseTable,  Census, Palette,     NearestTable,
                                     EncodeSpan, ReadyForTrial, TryRow, TakeTriedRow};

}  // namespace ham4q::testing
