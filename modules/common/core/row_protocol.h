// The rows as both modules ask for them: the request written into the
// host's block, the guard around a host function called from inside
// Continue, and the opening every Continue makes (abort test, then
// progress).
#pragma once

#include <cstdint>

#include "contract/selectors.h"
#include "modules/common/core/module_state.h"

namespace ham4q {

// Writes the request for one row and records it (height: the empty one).
void RequestRow(ModuleState& state, std::int16_t row);

// Calls a host function from inside Continue.  The host may call the module
// back meanwhile; false when such a call started or ended an export, and
// this Continue must then leave everything alone.
template <class Call>
bool CallHost(ModuleState& state, Call call) {
    void* const params = state.params;
    const std::uint32_t serial = state.exportSerial;
    state.inContinue = true;
    call();
    state.inContinue = false;
    state.params = params;
    state.result = resultOk;
    return state.exportSerial == serial && WantsRows(state.phase);
}

enum class ContinueOpening {
    leave,    // nothing to do: the result is set
    aborted,  // the user stopped the export: no more rows are wanted
    row,      // the requested row is to be processed
};

// A call outside the export's rows (before any Start, after a failed or
// cancelled Start, after the empty request, after a non-zero result or
// after Finish) reads and writes nothing and ends with resultReported:
// there is nothing to do, and nothing new to tell the user.  So does a
// Continue that a host function calls from inside another Continue.
// Otherwise the host's abort test, then its progress report, counting
// both passes over the rows.
ContinueOpening OpenContinue(ModuleState& state);

}  // namespace ham4q
