#include "fake_engine.h"

namespace ham4q::testing {

EngineRecord& Engine() {
    static EngineRecord record;
    return record;
}

namespace {

bool AllocTable(ColourEngine&) { return true; }
void ReleaseTable(ColourEngine&) { ++Engine().candidateReleases; }
void Census(ColourEngine& engine, Pixel pixel, std::int16_t column) {
    Engine().census.push_back({column, pixel.red, pixel.green, pixel.blue, engine.heldRed, engine.prevCode});
}
void Palette(ColourEngine&) { ++Engine().palettes; }
void NearestTable(ColourEngine&) { ++Engine().nearestTables; }
std::uint8_t Encode(ColourEngine& engine, Pixel pixel, std::int16_t column) {
    EngineRecord& record = Engine();
    record.encoded.push_back({column, pixel.red, pixel.green, pixel.blue, engine.heldRed, engine.prevCode});
    const std::uint8_t code = record.codeFor ? record.codeFor(column) : 0;
    engine.prevCode = code;
    if (record.afterEncode) record.afterEncode(column);
    return code;
}

}  // namespace

// The row start is the engine's own: the driver relies on it.  No row
// steps: the driver then hands over every pixel.
const EngineSteps kRecordingSteps = {AllocTable, ReleaseTable,     Census, Palette, NearestTable,
                                     StartEncodingRow, Encode, nullptr, nullptr,
                                     nullptr,      nullptr,          nullptr};

}  // namespace ham4q::testing
