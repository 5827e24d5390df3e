// The start of an export: host check, size warning, mode check, the save
// dialog, the row buffers, the first row request and the candidate table;
// and the memory need reported before it.
#include "modules/classic/driver/start_export.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "format/ilbm/ilbm_format.h"
#include "modules/classic/driver/configured_threads.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/engine/memory_blocks.h"
#include "modules/common/core/row_protocol.h"
#include "modules/common/core/start_steps.h"

namespace ham4q {

RowGeometry GeometryFor(std::int32_t width) {
    const auto planeRowBytes = static_cast<std::int32_t>(PlaneRowBytes(width));
    return {planeRowBytes, planeRowBytes, 6 * planeRowBytes};
}

namespace {

// The row as triples and its codes; false, holding neither, when their
// memory cannot be had.
bool AllocRowScratch(ExportState& state) {
    try {
        state.rows.rgb.assign(3 * static_cast<std::size_t>(state.width), 0);
        state.rows.codes.assign(8 * static_cast<std::size_t>(state.planeRowBytes), 0);
        return true;
    } catch (const std::bad_alloc&) {
        state.rows = {};
        return false;
    }
}

}  // namespace

// The planar row, the three error rows and the row scratch; on a failure
// everything taken here is given back, the planar row first.
bool AllocRowBuffers(ExportState& state) {
    const RowGeometry geometry = GeometryFor(state.width);
    state.planeRowBytes = geometry.planeRowBytes;
    state.rowBytes = geometry.rowBytes;
    state.planeStride = geometry.planeStride;

    ColourEngine& engine = state.engine;
    engine.errorWidth = state.width;
    const std::uint32_t errorRowBytes = 4 * static_cast<std::uint32_t>(state.width);
    state.planarRow = static_cast<std::uint8_t*>(AllocBlock(static_cast<std::uint32_t>(state.rowBytes)));
    if (state.planarRow == nullptr) return false;
    std::int16_t** const errorRows[] = {&engine.errRed, &engine.errGreen, &engine.errBlue};
    for (std::int16_t** row : errorRows) {
        *row = static_cast<std::int16_t*>(AllocBlock(errorRowBytes));
        if (*row != nullptr) continue;
        ReleaseBlock(state.planarRow);
        for (std::int16_t** taken : errorRows) {
            if (taken == row) break;
            ReleaseBlock(*taken);
        }
        return false;
    }
    if (!AllocRowScratch(state)) {
        ReleaseBlock(state.planarRow);
        for (std::int16_t** taken : errorRows) ReleaseBlock(*taken);
        return false;
    }
    // The blocks come zero-filled; clearing them keeps the start's
    // promise of zero error whatever the allocator does.
    const std::size_t entries = 2 * static_cast<std::size_t>(state.width);
    std::memset(engine.errRed, 0, entries * sizeof(std::int16_t));
    std::memset(engine.errGreen, 0, entries * sizeof(std::int16_t));
    std::memset(engine.errBlue, 0, entries * sizeof(std::int16_t));
    return true;
}

void StartExport(ExportState& state) {
    // A Start while an export still holds its buffers or its file (the
    // host never finished it) first gives all of that back.
    DiscardExport(state);
    if (!AcceptPicture(state) || !AskOutputPath(state)) return;

    if (!AllocRowBuffers(state)) {
        state.result = errOutOfMemory;
        return;
    }

    // The threads both passes use, and the group that starts them as
    // they are first wanted.
    state.threads = ChoosePassThreads(state.width, state.height);
    try {
        state.workers = std::make_shared<WorkerGroup>();
    } catch (const std::bad_alloc&) {
        state.result = errOutOfMemory;
        return;  // the row buffers stay held until Finish
    }
    RequestRow(state, 0);
    if (!state.engineSteps->allocCandidateTable(state.engine)) {
        state.result = errOutOfMemory;
        return;  // the row buffers stay held until Finish
    }
    // A picture without rows is done already: the request is empty.
    if (state.height > 0) state.phase = ExportPhase::FirstPass;
}

// 5000 bytes of candidate table, and per column 12 bytes of error rows
// plus its share of the planar row (6/8 byte, counted as 1).
void PrepareExport(ExportState& state) {
    ExportParamBlock& block = Block(state);
    block.moduleMemory = 13 * static_cast<std::int32_t>(block.columnCount) + 5000;
}

}  // namespace ham4q
