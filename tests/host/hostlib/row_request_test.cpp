// The requests the host serves: one whole row with the colour mode's
// planes, and nothing else a module may write into the block.
#include <gtest/gtest.h>

#include <functional>

#include "host/hostlib/export_host.h"

namespace {

using ham4q::ExportParamBlock;
using ham4q::imaging::ColorMode;
using ham4q::imaging::ImageFormat;

// Starts from a request for one whole row that is served, changes it in one respect per case and
// asks RequestIsOneRow whether the block still fits the picture's format. The format is shared by
// all checks: it begins as a 40 x 12 colour picture and is switched to grey after the table. The
// grey checks therefore have to stay last.
TEST(RowRequest, OnlyOneWholeRowWithTheModesPlanesIsServed) {
    ImageFormat format;
    format.width = 40;
    format.height = 12;
    format.mode = ColorMode::Rgb;
    struct Case {
        const char* what;
        std::function<void(ExportParamBlock&)> change;
        bool served;
    };
    const Case cases[] = {
        {"row 5", [](ExportParamBlock&) {}, true},
        {"the last row", [](ExportParamBlock& b) { b.requestTop = 11, b.requestBottom = 12; }, true},
        {"a row above the picture", [](ExportParamBlock& b) { b.requestTop = -1, b.requestBottom = 0; }, false},
        {"a row below it", [](ExportParamBlock& b) { b.requestTop = 12, b.requestBottom = 13; }, false},
        {"two rows", [](ExportParamBlock& b) { b.requestBottom = 7; }, false},
        {"the empty request", [](ExportParamBlock& b) { b.requestBottom = 5; }, false},
        {"from column 1", [](ExportParamBlock& b) { b.requestLeft = 1; }, false},
        {"up to a column before the last", [](ExportParamBlock& b) { b.requestRight = 39; }, false},
        {"past the last column", [](ExportParamBlock& b) { b.requestRight = 41; }, false},
        {"only the red plane", [](ExportParamBlock& b) { b.lastPlane = 0; }, false},
        {"from the green plane", [](ExportParamBlock& b) { b.firstPlane = 1; }, false},
    };
    for (const Case& c : cases) {
        // A fresh block for each case keeps one case's change out of the next. Bottom and right
        // are exclusive, so row 5 is 5 to 6 and all 40 columns are 0 to 40; the last plane is
        // inclusive, so three planes are 0 to 2.
        ExportParamBlock block{};
        block.requestTop = 5;
        block.requestBottom = 6;
        block.requestLeft = 0;
        block.requestRight = 40;
        block.firstPlane = 0;
        block.lastPlane = 2;
        c.change(block);
        EXPECT_EQ(ham4q::host::RequestIsOneRow(block, format), c.served) << c.what;
    }
    // A grey picture has one plane.
    format.mode = ColorMode::Grayscale;
    // The left column and both planes keep the zero the braces give them, which is already right
    // for a single plane.
    ExportParamBlock grey{};
    grey.requestTop = 0;
    grey.requestBottom = 1;
    grey.requestRight = 40;
    EXPECT_TRUE(ham4q::host::RequestIsOneRow(grey, format));
    grey.lastPlane = 2;
    EXPECT_FALSE(ham4q::host::RequestIsOneRow(grey, format));
}

}  // namespace
