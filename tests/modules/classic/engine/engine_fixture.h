// Shared set-up of the colour engine's tests: a fresh engine, no injected
// faults, and helpers that drive the engine pixel by pixel as the row
// driver does.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "modules/classic/engine/candidate_search.h"
#include "modules/classic/engine/census.h"
#include "modules/classic/engine/encoder.h"
#include "win16/testing.h"

namespace ham4q_test {

struct Rgb {
    int red, green, blue;
};

using Row = std::vector<Rgb>;

// The engine under test, the pixel and column handed to it next, and the
// code the last EncodePixel returned.
inline ham4q::ColourEngine engine;
inline ham4q::Pixel current{};
inline std::int16_t currentColumn = 0;
inline std::uint8_t code = 0;

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = ham4q::ColourEngine{};
        current = {};
        currentColumn = 0;
        code = 0;
        win16::testing::ClearFaults();
    }
    void TearDown() override {
        ham4q::ReleaseCandidateTable(engine);
        win16::testing::ClearFaults();
    }
};

inline void SetPixel(const Rgb& c, int column) {
    currentColumn = static_cast<std::int16_t>(column);
    current = {static_cast<std::int16_t>(c.red), static_cast<std::int16_t>(c.green), static_cast<std::int16_t>(c.blue)};
}

inline void CensusRows(const std::vector<Row>& rows) {
    for (const Row& row : rows)
        for (std::size_t x = 0; x < row.size(); ++x) {
            SetPixel(row[x], static_cast<int>(x));
            ham4q::CensusPixel(engine, current, currentColumn);
        }
}

inline void SetHeld(const Rgb& c) {
    engine.heldRed = static_cast<std::uint32_t>(c.red);
    engine.heldGreen = static_cast<std::uint32_t>(c.green);
    engine.heldBlue = static_cast<std::uint32_t>(c.blue);
}

inline Rgb Held() {
    return {static_cast<int>(engine.heldRed), static_cast<int>(engine.heldGreen), static_cast<int>(engine.heldBlue)};
}

inline Rgb Candidate(std::uint32_t i) { return {engine.candRed[i], engine.candGreen[i], engine.candBlue[i]}; }

// Puts a candidate with its count straight into the table, past the census.
inline void AddCandidate(const Rgb& c, std::uint16_t count) {
    const std::uint32_t i = engine.candTotal++;
    engine.candRed[i] = static_cast<std::uint8_t>(c.red);
    engine.candGreen[i] = static_cast<std::uint8_t>(c.green);
    engine.candBlue[i] = static_cast<std::uint8_t>(c.blue);
    engine.candCount[i] = count;
}

// The candidate table is gone and no global memory is left held.
inline void ExpectTableReleased() {
    EXPECT_EQ(engine.candRed, nullptr);
    EXPECT_EQ(engine.candGreen, nullptr);
    EXPECT_EQ(engine.candBlue, nullptr);
    EXPECT_EQ(engine.candCount, nullptr);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
}

inline bool operator==(const Rgb& a, const Rgb& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

}  // namespace ham4q_test
