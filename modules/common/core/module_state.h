// What both export modules keep between the host's calls, from load to
// unload: the host link, the picture Start accepted, where the rows stand
// and the output file.  Each module's own state record builds on it; the
// handlers get it passed, and only the module's entry holds the instance.
#pragma once

#include <cstdint>

#include "contract/param_block.h"
#include "format/ilbm/ilbm_writer.h"
#include "modules/common/ui/message_boxes.h"
#include "win16/far.h"
#include "win16/windows.h"

namespace ham4q {

// Where an export stands.  Continue processes rows only in the two passes;
// Finish puts the file in the target's place only when it is Written.
enum class ExportPhase : std::uint8_t {
    Idle,        // no export, or it ended before its last row was written
    FirstPass,   // the rows wanted for the census or the palette
    SecondPass,  // the rows wanted for the encoding, after the header
    Written,     // every row is in the file; Finish is to come
};

inline bool WantsRows(ExportPhase phase) { return phase == ExportPhase::FirstPass || phase == ExportPhase::SecondPass; }

struct ModuleState {
    // Host link and result.
    HINSTANCE instance = 0;
    void* params = nullptr;  // ExportParamBlock, or AboutRecord for About
    std::int16_t result = 0;

    // Export settings.
    std::uint16_t interlace = 0;
    // The colour mode accepted at Start: rows are read by it until the
    // export ends, whatever the host writes into its block meanwhile.
    std::int16_t colorMode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Where the export stands: Continue processes a row only while rows are
    // wanted, and only the row the module itself asked for last.
    ExportPhase phase = ExportPhase::Idle;
    std::int16_t requestedRow = 0;
    // Counts every Start and Finish, so that a Continue can tell when a host
    // function it called has started or ended an export meanwhile.
    std::uint32_t exportSerial = 0;
    // A Continue is waiting for a host function, which may call the module
    // back: in any phase, such a call is refused.
    bool inContinue = false;

    // The output, written to a temporary file beside the target (the save
    // dialog's own buffer) and renamed over it only once Written.
    IlbmFile file;
};

// The current call's block (params).
inline ExportParamBlock& Block(const ModuleState& state) { return *static_cast<ExportParamBlock*>(state.params); }
// The owner record's first word is the host's main window.
inline HWND OwnerWindow(FARPTR ownerInfo) { return *win16::FarTo<HWND>(ownerInfo); }
// The module's instance and the owner of the current block's boxes.
inline UiContext BlockUi(const ModuleState& state) { return {state.instance, OwnerWindow(Block(state).ownerInfo)}; }

}  // namespace ham4q
