// Refining a palette against the error the HAM codes really leave, over
// the sample rows, with the greedy codes: in each round every entry may be
// replaced by the best of the candidate colours, then coordinate descent
// moves one component of one entry by one level at a time. A change is
// kept only when it lowers the error.
//
// The palettes a step tries are scored side by side on the workers, each
// on one thread: the candidates for one entry, and the next moves of the
// descent as if each before them is refused (a refusal leaves the palette
// the next move starts from as it was). The choices are taken in order
// from those scores, so the result is the one a single thread finds.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/quality/engine/palette_search.h"
#include "modules/threads/worker_threads.h"

namespace ham4q::hamx {

// The greedy codes' error over the rows: what a change of the palette is
// judged by.
std::int64_t GreedyError(const Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows);

void RefinePalette(Palette& palette, const std::vector<std::vector<std::uint8_t>>& rows,
                   const std::vector<Levels>& candidates, int threads, WorkerGroup& workers);

}  // namespace ham4q::hamx
