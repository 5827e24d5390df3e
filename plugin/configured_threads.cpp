// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "plugin/configured_threads.h"

#include <thread>

#include "win16/windows.h"

namespace ham4q {
namespace {

// Pixels below which the pass stays on one thread, and the width of row
// each worker needs beside the others (a row runs at least one span of
// pixels behind the row above).
constexpr std::int64_t kSerialPixels = 256 * 256;
constexpr std::int32_t kColumnsPerThread = 128;

}  // namespace

int ConfiguredThreads() {
    int threads = static_cast<int>(GetProfileInt("HAM4Q", "Threads", 0));
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    return threads > kMaxThreads ? kMaxThreads : threads;
}

int UsefulThreads(int configured, std::int32_t width, std::int32_t height) {
    if (static_cast<std::int64_t>(width) * height < kSerialPixels) return 1;
    int threads = configured;
    if (threads > width / kColumnsPerThread) threads = width / kColumnsPerThread;
    if (threads > height) threads = height;
    return threads < 1 ? 1 : threads;
}

}  // namespace ham4q
