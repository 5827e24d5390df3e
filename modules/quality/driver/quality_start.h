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
// The palette choice: HAM6 on OCS/ECS with a palette per row reloads all
// 16 registers (a SHAM chunk, one palette for each pair of rows when
// interlaced); every other per-row choice changes at most K registers
// (a PCHG chunk), HAM8's "per row" kHam8RowChanges.
EncoderSettings SettingsOf(const QualityChoices& choices, std::int32_t width, std::int32_t height,
                           bool interlaced = false);

// The registers an AGA copper list reloads in the horizontal blank of a
// 320-pixel row, 24 bits each (docs/quality.md).
inline constexpr int kHam8RowChanges = 6;

// Whether the choices write a SHAM chunk (else PCHG, or none).
bool WritesSham(const QualityChoices& choices);

}  // namespace ham4q::hamx
