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

// The encoder's settings from the dialog's choices for a picture of this
// size; the threads from the profile entry [HAM4Q] Threads, never more
// than kMostThreads.  Without one (or with 0): one per processor of the
// affinity mask, but a single thread for the fast quality on a picture of
// at most 320 x 256 (there waking threads costs more than they save).
EncoderSettings SettingsOf(const QualityChoices& choices, std::int32_t width, std::int32_t height);

// Writes the request for one row and records it (rowCount: the empty one).
void RequestQualityRow(std::int16_t row);

}  // namespace ham4q::hamx
