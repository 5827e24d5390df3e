// The classic module's state record.  Its one instance, the entry's, lives
// from load to unload and nothing resets it between exports: a field keeps
// its value until a step of an export sets it again.  It owns the colour
// engine and, through the shared part, the output file; the handlers get
// it passed, and the row driver hands the engine pixels and rows as values.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "contract/selectors.h"
#include "modules/classic/driver/configured_threads.h"
#include "modules/classic/driver/engine_steps.h"
#include "modules/classic/driver/parallel_census.h"
#include "modules/classic/driver/parallel_encoder.h"
#include "modules/classic/engine/colour_engine.h"
#include "modules/common/core/module_state.h"
#include "modules/threads/worker_threads.h"

namespace ham4q {

struct ExportState : ModuleState {
    // Row sizes.
    std::int32_t planeRowBytes = 0;
    std::int32_t planeStride = 0;
    std::int32_t rowBytes = 0;

    // The PlanarRow (a block from AllocBlock); the ErrorRows are the
    // engine's.
    std::uint8_t* planarRow = nullptr;

    // One row as red, green, blue triples (grey and indexed rows are
    // expanded into it) and its HAM codes, padded with zeros to whole
    // plane rows.
    struct RowScratch {
        std::vector<std::uint8_t> rgb, codes;
    } rows;

    ColourEngine engine;
    // The engine's steps as the row driver calls them; tests put their
    // own in.
    const EngineSteps* engineSteps = &kColourEngineSteps;

    // The threads both passes use and how they wait, chosen at Start,
    // and the group of workers that serves them, held from Start to Finish
    // or Discard; it starts a worker when a pass first wants it.  A pass
    // holds the group too while it runs on it.
    PassThreads threads;
    std::shared_ptr<WorkerGroup> workers;
    // The encoding pass on more threads than the host's, when that pays;
    // running from the pass switch to the last row, Abort or Finish.
    ParallelEncoder encoder;
    // The census pass on worker threads, running from its first row to its
    // last, Abort or Finish.
    ParallelCensus census;
};

}  // namespace ham4q
