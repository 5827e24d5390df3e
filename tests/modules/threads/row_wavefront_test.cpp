// The wavefront of rows: each row reads what the row above published, so
// the result is the same on any number of lanes and however long a
// waiting row spins before it sleeps, and a row's failure stops the rows
// waiting for it and reaches the caller's thread.
#include "modules/threads/row_wavefront.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ham4q::hamx::testing {
namespace {

// Each cell is the sum of the three cells above it and its own index, the
// dependence error diffusion has; a row publishes a cell once the cell
// below-left of it has all it needs.
struct Grid {
    std::size_t width, height;
    std::vector<std::vector<long>> cells;

    Grid(std::size_t w, std::size_t h) : width(w), height(h), cells(h, std::vector<long>(w, 0)) {}
    long Above(std::size_t y, std::size_t x) const { return y == 0 || x >= width ? 0 : cells[y - 1][x]; }
    void CodeRow(RowWavefront& wavefront, std::size_t y) {
        for (std::size_t x = 0; x < width; ++x) {
            if (y > 0) wavefront.AwaitAbove(y - 1, std::min(x + 1, width - 1));
            cells[y][x] =
                (x > 0 ? Above(y, x - 1) : 0) + Above(y, x) + Above(y, x + 1) + static_cast<long>(y * width + x) % 7;
            wavefront.Publish(y, x + 1);  // cells 0 to x are done
        }
    }
};

// No spin (every wait sleeps), a short one and a long one.
const std::chrono::nanoseconds kSpins[] = {std::chrono::nanoseconds(0), kShortSpin, kLongSpin};

TEST(RowWavefront, SameCellsOnAnyNumberOfLanes) {
    WorkerGroup workers;
    Grid serial(37, 23);
    RowWavefront wavefront;
    wavefront.Run(workers, serial.height, 1, [&](std::size_t y, std::size_t) { serial.CodeRow(wavefront, y); });
    for (const auto spin : kSpins)
        for (const std::size_t lanes : {2, 3, 8, 40}) {
            Grid grid(serial.width, serial.height);
            std::vector<int> laneOfRow(grid.height, -1);
            wavefront.Run(
                workers, grid.height, lanes,
                [&](std::size_t y, std::size_t lane) {
                    laneOfRow[y] = static_cast<int>(lane);
                    grid.CodeRow(wavefront, y);
                },
                spin);
            EXPECT_EQ(grid.cells, serial.cells) << lanes << " lanes, spin " << spin.count() << " ns";
            const std::size_t used = std::min<std::size_t>(lanes, grid.height);
            for (std::size_t y = 0; y < grid.height; ++y) EXPECT_EQ(laneOfRow[y], static_cast<int>(y % used)) << y;
        }
    EXPECT_EQ(workers.ThreadsStarted(), 22u);  // one fewer than the rows, for 40 lanes
}

// A failing row on a worker, and on the caller's thread, and two rows
// failing side by side: the rows below stop waiting (Run returns instead
// of hanging), the failure comes out of Run, and the group serves the
// next job.
TEST(RowWavefront, FailureOfARowReachesTheCaller) {
    WorkerGroup workers;
    const std::vector<std::vector<std::size_t>> failingRows = {{0}, {1}, {5}, {9}, {4, 5}, {5, 6, 7}};
    for (const auto spin : kSpins)
        for (const auto& failing : failingRows) {
            Grid grid(50, 12);
            RowWavefront wavefront;
            EXPECT_THROW(wavefront.Run(
                             workers, grid.height, 4,
                             [&](std::size_t y, std::size_t) {
                                 if (std::find(failing.begin(), failing.end(), y) != failing.end()) {
                                     // Late enough for the rows below to be waiting.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                     throw std::bad_alloc();
                                 }
                                 grid.CodeRow(wavefront, y);
                             },
                             spin),
                         std::bad_alloc)
                << "row " << failing.front() << " of " << failing.size() << ", spin " << spin.count() << " ns";
        }
    Grid after(20, 6), serial(20, 6);
    RowWavefront wavefront;
    wavefront.Run(workers, after.height, 3, [&](std::size_t y, std::size_t) { after.CodeRow(wavefront, y); });
    wavefront.Run(workers, serial.height, 1, [&](std::size_t y, std::size_t) { serial.CodeRow(wavefront, y); });
    EXPECT_EQ(after.cells, serial.cells);
}

// A failure half-way along a row, after the rows below have started.
TEST(RowWavefront, FailureInTheMiddleOfARowStopsTheRowsBelow) {
    WorkerGroup workers;
    for (const auto spin : kSpins) {
        Grid grid(400, 16);
        RowWavefront wavefront;
        EXPECT_THROW(wavefront.Run(
                         workers, grid.height, 4,
                         [&](std::size_t y, std::size_t) {
                             if (y != 6) return grid.CodeRow(wavefront, y);
                             for (std::size_t x = 0; x < 200; ++x) {
                                 wavefront.AwaitAbove(y - 1, x + 1);
                                 wavefront.Publish(y, x);
                             }
                             throw std::runtime_error("row 6 failed");
                         },
                         spin),
                     std::runtime_error);
        EXPECT_EQ(grid.cells[15].back(), 0) << "the last row cannot have been finished, spin " << spin.count();
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
