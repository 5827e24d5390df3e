// The start of an export: host check, size warning, mode check, the save
// dialog, the row buffers, the first row request and the candidate table.
#include <cstdint>
#include <cstring>
#include <new>

#include "memory/memory_blocks.h"
#include "plugin/configured_threads.h"
#include "plugin/default_name.h"
#include "plugin/export_checks.h"
#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/file_dialog.h"
#include "ui/message_boxes.h"

namespace ham4q {
namespace {

constexpr int kCancel = 2;

}  // namespace

RowGeometry GeometryFor(std::int32_t width) {
    const std::int32_t planeRowBytes = 2 * ((width + 15) / 16);
    return {planeRowBytes, planeRowBytes, 6 * planeRowBytes};
}

// The row as triples and its codes; false, holding neither, when their
// memory cannot be had.
bool AllocRowScratch() {
    try {
        state.rows.rgb.assign(3 * static_cast<std::size_t>(state.width), 0);
        state.rows.codes.assign(8 * static_cast<std::size_t>(state.planeRowBytes), 0);
        return true;
    } catch (const std::bad_alloc&) {
        state.rows = {};
        return false;
    }
}

// The planar row, the three error rows and the row scratch; on a failure
// everything taken here is given back, the planar row first.
bool AllocRowBuffers() {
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
    if (!AllocRowScratch()) {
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

void StartExport() {
    // A Start while an export still holds its buffers or its file (the
    // host never finished it) first gives all of that back.
    DiscardExport();
    ++state.exportSerial;
    state.exportPhase = phaseNoRows;
    if (!VerifyHost()) {
        state.result = resultReported;
        return;
    }
    ExportParamBlock& block = Block();
    state.height = block.rowCount;
    state.width = block.columnCount;

    if (!IsStandardSize(state.width, state.height) && AskOkCancel(BlockUi(), idsSizeWarning) == kCancel) {
        state.result = resultReported;
        return;
    }
    // An unconvertible size is refused here too, so that it also comes
    // after the size warning and before anything is held.
    if (!CanConvert(block.colorMode, state.width, state.height)) {
        state.result = errBadMode;
        return;
    }
    state.colorMode = block.colorMode;
    state.interlace = state.width < state.height ? 1 : 0;

    // The document name field is 256 bytes; a name the host left without
    // its NUL is cut at 255 characters.
    char defaultName[256];
    std::memcpy(defaultName, block.documentName, sizeof defaultName - 1);
    defaultName[sizeof defaultName - 1] = '\0';
    CutExtension(defaultName);

    state.outputPath = RunFileDialog(state.instance, OwnerWindow(block.ownerInfo), defaultName, state.interlace);
    if (state.outputPath == nullptr) {
        state.result = resultReported;
        return;
    }

    state.pass = 0;
    if (!AllocRowBuffers()) {
        state.result = errOutOfMemory;
        return;
    }

    // The threads both passes use, and the group that starts them as
    // they are first wanted.
    state.threads = EncodingThreads(state.width, state.height);
    try {
        state.workers = std::make_shared<hamx::WorkerGroup>();
    } catch (const std::bad_alloc&) {
        state.result = errOutOfMemory;
        return;  // the row buffers stay held until Finish
    }
    state.fileComplete = false;
    RequestRow(0);
    if (!state.engineSteps->allocCandidateTable(state.engine)) {
        state.result = errOutOfMemory;
        return;  // the row buffers stay held until Finish
    }
    // A picture without rows is done already: the request is empty.
    if (state.height > 0) state.exportPhase = phaseRows;
}

}  // namespace ham4q
