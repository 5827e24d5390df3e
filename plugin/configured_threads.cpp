// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "plugin/configured_threads.h"

#include <cstdlib>
#include <thread>

namespace ham4q {
namespace {

// Pixels below which the pass stays on one thread, and the width of row
// each worker needs beside the others (a row runs at least one span of
// pixels behind the row above).
constexpr std::int64_t kSerialPixels = 256 * 256;
constexpr std::int32_t kColumnsPerThread = 128;

// Until the platform serves the profile: its entry for Threads, from the
// environment variable that the platform will read it from.
int ProfileThreads() {
    const char* value = std::getenv("HAM4Q_THREADS");
    if (value == nullptr) return 0;
    char* end = nullptr;
    const long threads = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || threads < 0 || threads > 65535) return 0;
    return static_cast<int>(threads);
}

}  // namespace

int ConfiguredThreads() {
    int threads = ProfileThreads();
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
