// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "plugin/configured_threads.h"

#include <algorithm>

#include "module/usable_cores.h"
#include "win16/windows.h"

namespace ham4q {
namespace {

// Pixels up to which the pass stays on one thread by default (starting
// the workers costs more than they save), and the width of row each
// worker needs beside the others: the host's thread delivers and writes
// every row, and a worker more than it can keep fed sleeps and is woken
// for every row, which costs the host's thread more than the worker saves
// (at 2048 columns three threads are faster than one, four no faster).
constexpr std::int64_t kSerialPixels = 320 * 256;
constexpr std::int32_t kColumnsPerThread = 640;

// Workers for every free usable core (the affinity mask, less what other
// work takes now) but the one the host's thread needs to deliver and
// write the rows, and no more than kMostByDefault: a worker that loses
// its core stalls every row below it, and past about eight threads the
// wavefront gains little while a machine shared with other work takes
// cores away from it.
constexpr int kMostByDefault = 8;

int WorkersForAllCores() {
    const int cores = FreeUsableCores();
    return std::min(cores <= 2 ? cores : cores - 1, kMostByDefault);
}

}  // namespace

int EncodingThreads(std::int32_t width, std::int32_t height) {
    int threads = static_cast<int>(GetProfileInt(kThreadsSection, kThreadsKey, 0));
    if (threads <= 0) {
        if (static_cast<std::int64_t>(width) * height <= kSerialPixels) return 1;
        threads = std::min(WorkersForAllCores(), width / kColumnsPerThread);
    }
    threads = std::min({threads, kMostThreads, height});
    return std::max(threads, 1);
}

}  // namespace ham4q
