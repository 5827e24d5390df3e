// The row request written into the host's block, and the byte copy of the
// row driver.
#include <cstdint>

#include "plugin/export_checks.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"

namespace ham4q {

// One whole row of the picture Start accepted; a row at or past the last
// one gives the empty rectangle height to height, which tells the host
// that no more rows are wanted.  The block's counts are the host's and may
// have changed since: a request from them could ask for less than the
// module then reads.
void RequestRow(std::int16_t row) {
    WriteRowRequest(Block(), state.colorMode, row, static_cast<std::int16_t>(state.width),
                    static_cast<std::int16_t>(state.height));
    // The module's own record of the row: the block's fields are the host's
    // to read and may not hold what was written here.
    state.requestedRow = row;
}

void MoveBytes(const void* source, void* destination, std::uint32_t count) {
    hmemcpy(destination, source, static_cast<LONG>(count));
}

}  // namespace ham4q
