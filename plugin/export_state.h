// The module's one global state record.  It lives from load to unload and
// nothing resets it between exports: a field keeps its value until a step
// of an export sets it again.  It owns the colour engine and the output
// file; the row driver hands them pixels and rows as values.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "abi/selectors.h"
#include "ham/colour_engine.h"
#include "hamx/worker_threads.h"
#include "ilbm/ilbm_writer.h"
#include "plugin/engine_steps.h"
#include "plugin/parallel_census.h"
#include "plugin/parallel_encoder.h"
#include "win16/windows.h"

namespace ham4q {

struct ExportState {
    // Host link and result.
    HINSTANCE instance = 0;
    void* params = nullptr;  // ExportParamBlock, or AboutRecord for About
    std::int16_t result = 0;

    // Export settings.
    char* outputPath = nullptr;  // the save dialog's own buffer
    std::uint16_t interlace = 0;
    // The colour mode accepted at Start: rows are read by it until the
    // export ends, whatever the host writes into its block meanwhile.
    std::int16_t colorMode = 0;

    // Image geometry and pass control.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planeRowBytes = 0;
    std::int32_t planeStride = 0;
    std::int32_t rowBytes = 0;
    std::uint16_t pass = 0;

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

    // The threads both passes use (1: the host's alone), chosen at Start,
    // and the group of workers that serves them, held from Start to Finish
    // or Discard; it starts a worker when a pass first wants it.  A pass
    // holds the group too while it runs on it.
    int threads = 1;
    std::shared_ptr<hamx::WorkerGroup> workers;
    // The encoding pass on more threads than the host's, when that pays;
    // running from the pass switch to the last row, Abort or Finish.
    ParallelEncoder encoder;
    // The census pass on worker threads, running from its first row to its
    // last, Abort or Finish.
    ParallelCensus census;

    // The output is written to a temporary file beside outputPath and
    // renamed over it only when the export is complete.
    OutputFile output;
    char tempPath[PATH_MAX] = {};
    bool fileComplete = false;  // the last encoding row has been written

    // Where the export stands: Continue processes a row only while rows are
    // wanted, and only the row the module itself asked for last.
    std::uint16_t exportPhase = 0;  // phaseNoRows or phaseRows
    std::int16_t requestedRow = 0;
    // Counts every Start and Finish, so that a Continue can tell when a host
    // function it called has started or ended an export meanwhile.
    std::uint32_t exportSerial = 0;
    bool inContinue = false;  // a Continue is waiting for a host function
};

extern ExportState state;

// Export phases.
inline constexpr std::uint16_t phaseNoRows = 0;  // no export, or it has ended
inline constexpr std::uint16_t phaseRows = 1;    // between Start and the last row

}  // namespace ham4q
