// Row requests and the default name.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "contract/param_block.h"
#include "modules/common/core/module_state.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/core/start_steps.h"

namespace {

// A host's block, as the module's state points to it during a call.
struct TestHost {
    // The state keeps the address of this object's own block, so a TestHost must be used in place:
    // a copy's state would still point to the first object's block.
    TestHost() { state.params = &block_; }
    ham4q::ExportParamBlock& block() { return block_; }

    ham4q::ExportParamBlock block_{};
    ham4q::ModuleState state;
};

TEST(RequestRowTest, RequestsOneWholeRowOrTheEmptyRectangle) {
    struct Case {
        std::int16_t colorMode, rows, columns, row;
        std::int16_t top, bottom, lastPlane;
    };
    // Bottom is exclusive: row 5 of 10 asks for 5 to 6, while row 10, one past the last, gives 10
    // to 10, which is empty. A picture of no rows gets the empty request at row 0. The last plane
    // is inclusive, so mode 3 asks for planes 0 to 2 and modes 1 and 2 for plane 0 alone.
    const Case cases[] = {
        {3, 10, 7, 5, 5, 6, 2}, {3, 10, 7, 9, 9, 10, 2}, {3, 10, 7, 10, 10, 10, 2},
        {1, 10, 7, 0, 0, 1, 0}, {2, 10, 7, 3, 3, 4, 0},  {3, 0, 7, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        TestHost host;
        ham4q::ModuleState& state = host.state;
        host.block().colorMode = c.colorMode;
        state.colorMode = c.colorMode;  // as Start accepted it
        state.height = c.rows;
        state.width = c.columns;
        host.block().rowCount = c.rows;
        host.block().columnCount = c.columns;
        // Leftovers in the block: the zeros expected below must be written by RequestRow and not
        // just be there from the start.
        host.block().requestLeft = 99;
        host.block().firstPlane = 9;
        ham4q::RequestRow(state, c.row);
        const auto& b = host.block();
        SCOPED_TRACE(testing::Message() << "row " << c.row << " of " << c.rows << ", mode " << c.colorMode);
        EXPECT_EQ(b.requestTop, c.top) << "expected top " << c.top << ", got " << b.requestTop;
        EXPECT_EQ(b.requestBottom, c.bottom) << "expected bottom " << c.bottom << ", got " << b.requestBottom;
        EXPECT_EQ(b.requestLeft, 0);
        EXPECT_EQ(b.requestRight, c.columns);
        EXPECT_EQ(b.firstPlane, 0);
        EXPECT_EQ(b.lastPlane, c.lastPlane);
        // The row is noted even when the request is empty.
        EXPECT_EQ(state.requestedRow, c.row);
    }
}

// A host that changes the block's counts after Start is still asked for
// the rows of the picture Start accepted: the module reads them whole.
TEST(RequestRowTest, AsksForThePictureStartAcceptedWhateverTheBlockSaysNow) {
    TestHost host;
    ham4q::ModuleState& state = host.state;
    state.colorMode = 3;
    state.width = 5;
    state.height = 4;
    // Taken from the block, these counts would give a right edge of 0 and put row 2 past the end.
    host.block().columnCount = 0;
    host.block().rowCount = 1;
    ham4q::RequestRow(state, 2);
    EXPECT_EQ(host.block().requestRight, 5);
    EXPECT_EQ(host.block().requestTop, 2);
    EXPECT_EQ(host.block().requestBottom, 3);
    ham4q::RequestRow(state, 4);
    EXPECT_EQ(host.block().requestTop, 4);
    EXPECT_EQ(host.block().requestBottom, 4) << "the empty request";
}

TEST(DefaultNameTest, CutsTheExtensionOfTheFileNameOnly) {
    // Only a dot after the last separator counts, whether that is a slash or a backslash, and only
    // the last such dot: archive.tar.gz keeps its .tar.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\PICS\\SUNSET.TIF", "C:\\PICS\\SUNSET"},
        {"C:\\PICS\\SUNSET", "C:\\PICS\\SUNSET"},
        {"C:\\MY.DIR\\PICTURE", "C:\\MY.DIR\\PICTURE"},
        {"/home/me/my.pics/sunset.tif", "/home/me/my.pics/sunset"},
        {"/home/me/my.pics/sunset", "/home/me/my.pics/sunset"},
        {"archive.tar.gz", "archive.tar"},
        {"C:\\MIXED/dir.x\\pic.bmp", "C:\\MIXED/dir.x\\pic"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        char buffer[256];
        // CutExtension shortens the name in place, so it needs a writable copy instead of the
        // string literal.
        std::strcpy(buffer, name);
        ham4q::CutExtension(buffer);
        EXPECT_STREQ(buffer, expected) << "from " << name;
    }
}

}  // namespace
