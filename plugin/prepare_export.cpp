// The memory need reported before an export: 5000 bytes of candidate
// table, and per column 12 bytes of error rows plus its share of the
// planar row (6/8 byte, counted as 1).
#include <cstdint>

#include "plugin/export_control.h"
#include "plugin/host_block.h"

namespace ham4q {

void PrepareExport() {
    ExportParamBlock& block = Block();
    block.moduleMemory = 13 * static_cast<std::int32_t>(block.columnCount) + 5000;
}

}  // namespace ham4q
