// The current call's block and the owner of the module's boxes.
#pragma once

#include "abi/param_block.h"
#include "abi/selectors.h"
#include "hamx/module/quality_state.h"
#include "ui/message_boxes.h"
#include "win16/far.h"

namespace ham4q::hamx {

inline ExportParamBlock& Block() { return *static_cast<ExportParamBlock*>(quality.params); }

// The owner record's first word is the host's main window.
inline UiContext BlockUi() { return {quality.instance, *win16::FarTo<HWND>(Block().ownerInfo)}; }

// The encoder's settings from the dialog's choices; the threads from the
// profile entry [HAM4Q] Threads (0 or none: one per core), never more
// than kMostThreads.
EncoderSettings SettingsOf(const QualityChoices& choices);

// Writes the request for one row and records it (rowCount: the empty one).
void RequestQualityRow(std::int16_t row);

}  // namespace ham4q::hamx
