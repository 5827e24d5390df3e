// The start of a quality export, the memory need reported before it, and
// the encoder's settings from the dialog's choices.
#pragma once

#include <cstdint>

#include "modules/quality/driver/quality_state.h"

namespace ham4q::hamx {

void StartQualityExport(QualityExport& quality);
void PrepareQualityExport(QualityExport& quality);

// The encoder's settings from the dialog's choices for a picture of this
// size; the threads from the profile entry [HAM4Q] Threads, never more
// than kMostThreads.  Without one (or with 0): one per processor of the
// affinity mask, but a single thread for the fast quality on a picture of
// at most 320 x 256 (there waking threads costs more than they save).
EncoderSettings SettingsOf(const QualityChoices& choices, std::int32_t width, std::int32_t height);

}  // namespace ham4q::hamx
