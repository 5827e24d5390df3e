// Shared set-up of the colour engine's tests: a fresh export state, no
// injected faults, and helpers that drive the engine pixel by pixel as the
// row driver does.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ham/candidate_search.h"
#include "ham/colour_engine.h"
#include "plugin/export_state.h"
#include "win16/testing.h"

namespace ham4q_test {

struct Rgb {
    int red, green, blue;
};

using Row = std::vector<Rgb>;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ham4q::state = ham4q::ExportState{};
        win16::testing::ClearFaults();
        ham4q::SelectCandidateSearch(ham4q::CandidateSearch::cached);
    }
    void TearDown() override {
        ham4q::ReleaseCandidateTable();
        win16::testing::ClearFaults();
    }
};

inline void SetPixel(const Rgb& c, int column) {
    ham4q::state.column = static_cast<std::int16_t>(column);
    ham4q::state.curRed = static_cast<std::int16_t>(c.red);
    ham4q::state.curGreen = static_cast<std::int16_t>(c.green);
    ham4q::state.curBlue = static_cast<std::int16_t>(c.blue);
}

inline void CensusRows(const std::vector<Row>& rows) {
    for (const Row& row : rows)
        for (std::size_t x = 0; x < row.size(); ++x) {
            SetPixel(row[x], static_cast<int>(x));
            ham4q::CensusPixel();
        }
}

inline void SetHeld(const Rgb& c) {
    ham4q::state.heldRed = static_cast<std::uint32_t>(c.red);
    ham4q::state.heldGreen = static_cast<std::uint32_t>(c.green);
    ham4q::state.heldBlue = static_cast<std::uint32_t>(c.blue);
}

inline Rgb Held() {
    return {static_cast<int>(ham4q::state.heldRed), static_cast<int>(ham4q::state.heldGreen),
            static_cast<int>(ham4q::state.heldBlue)};
}

inline Rgb Candidate(std::uint32_t i) {
    return {ham4q::state.candRed[i], ham4q::state.candGreen[i], ham4q::state.candBlue[i]};
}

// Puts a candidate with its count straight into the table, past the census.
inline void AddCandidate(const Rgb& c, std::uint16_t count) {
    const std::uint32_t i = ham4q::state.candTotal++;
    ham4q::state.candRed[i] = static_cast<std::uint8_t>(c.red);
    ham4q::state.candGreen[i] = static_cast<std::uint8_t>(c.green);
    ham4q::state.candBlue[i] = static_cast<std::uint8_t>(c.blue);
    ham4q::state.candCount[i] = count;
}

// The candidate table is gone and no global memory is left held.
inline void ExpectTableReleased() {
    EXPECT_EQ(ham4q::state.candRed, nullptr);
    EXPECT_EQ(ham4q::state.candGreen, nullptr);
    EXPECT_EQ(ham4q::state.candBlue, nullptr);
    EXPECT_EQ(ham4q::state.candCount, nullptr);
    EXPECT_TRUE(win16::testing::LiveGlobalHandles().empty());
}

inline bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

}  // namespace ham4q_test
