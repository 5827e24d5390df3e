// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "modules/classic/driver/configured_threads.h"

#include <algorithm>

#include "modules/threads/sleep_word.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace ham4q {
namespace {

// Pixels up to which the pass stays on one thread by default (starting
// the workers costs more than they save), and the width of row each
// worker needs beside the others: each row of the wavefront runs a step
// of a few hundred pixels behind the row above.
constexpr std::int64_t kSerialPixels = 320 * 256;
constexpr std::int32_t kColumnsPerThread = 256;

// Workers for every free usable core (the affinity mask, less what other
// work takes now) but the one the host's thread needs to deliver and
// write the rows, and no more than kMostByDefault: a worker that loses
// its core stalls every row below it.  On 15 cores ten workers encode an
// 8192-wide picture steadily; with twelve, every other export stalled to
// three times as long, some worker having lost its core for a while.
constexpr int kMostByDefault = 10;

int WorkersForAllCores(int freeCores) {
    return std::min(freeCores <= 2 ? freeCores : freeCores - 1, kMostByDefault);
}

int ThreadCount(std::int32_t width, std::int32_t height, int freeCores) {
    int threads = static_cast<int>(GetProfileInt(kThreadsSection, kThreadsKey, 0));
    if (threads <= 0) {
        if (static_cast<std::int64_t>(width) * height <= kSerialPixels) return 1;
        threads = std::min(WorkersForAllCores(freeCores), width / kColumnsPerThread);
    }
    threads = std::min({threads, kMostThreads, height});
    return std::max(threads, 1);
}

}  // namespace

PassThreads ChoosePassThreads(std::int32_t width, std::int32_t height) {
    const int freeCores = FreeUsableCores();
    PassThreads chosen;
    chosen.count = ThreadCount(width, height, freeCores);
    chosen.censusSpin = SpinBeforeSleeping(chosen.count, freeCores);
    chosen.encodingSpin = SpinBeforeSleeping(chosen.count + 1, freeCores);
    return chosen;
}

}  // namespace ham4q
