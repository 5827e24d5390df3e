#include "modules/common/core/row_protocol.h"

#include "modules/common/core/export_checks.h"
#include "win16/far.h"

namespace ham4q {

// One whole row of the picture Start accepted; a row at or past the last
// one gives the empty rectangle height to height, which tells the host
// that no more rows are wanted.  The block's counts are the host's and may
// have changed since: a request from them could ask for less than the
// module then reads.
void RequestRow(ModuleState& state, std::int16_t row) {
    WriteRowRequest(Block(state), state.colorMode, row, static_cast<std::int16_t>(state.width),
                    static_cast<std::int16_t>(state.height));
    // The module's own record of the row: the block's fields are the host's
    // to read and may not hold what was written here.
    state.requestedRow = row;
}

ContinueOpening OpenContinue(ModuleState& state) {
    if (!WantsRows(state.phase) || state.inContinue) {
        state.result = resultReported;
        return ContinueOpening::leave;
    }
    ExportParamBlock& block = Block(state);
    std::uint8_t abort = 0;
    if (!CallHost(state, [&] { abort = win16::ResolveProc<AbortTestProc>(block.abortTest)(); })) {
        state.result = resultReported;
        return ContinueOpening::leave;
    }
    if (abort != 0) {
        state.result = resultReported;
        state.phase = ExportPhase::Idle;
        return ContinueOpening::aborted;
    }
    const std::int32_t done = (state.phase == ExportPhase::FirstPass ? 0 : state.height) + state.requestedRow + 1;
    if (!CallHost(state,
                  [&] { win16::ResolveProc<ProgressReportProc>(block.progressReport)(done, 2 * state.height); })) {
        state.result = resultReported;
        return ContinueOpening::leave;
    }
    return ContinueOpening::row;
}

}  // namespace ham4q
