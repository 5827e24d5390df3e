#include "modules/threads/usable_cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace ham4q {
namespace {

// The machine's runnable threads now but the caller, from /proc/loadavg
// ("9.42 8.35 7.30 3/612 4711": 3 runnable, the reader among them); -1
// when unreadable.  Not the load averages: they count threads waiting for
// the disk too, and on a machine shared with builds they stay high while
// most cores are free at any moment (docs/threads.md has the figures).
int RunnableOthers() {
    std::FILE* file = std::fopen("/proc/loadavg", "re");
    if (file == nullptr) return -1;
    int now = 0;
    const bool read = std::fscanf(file, "%*s %*s %*s %d/", &now) == 1;
    std::fclose(file);
    return read ? std::max(0, now - 1) : -1;
}

}  // namespace

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // A mask larger than cpu_set_t (over 1024 processors): the machine's count.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int FreeCoresOf(int usable, int online, int runnableOthers) {
    if (online < usable) online = usable;
    const long takenHere = static_cast<long>(std::max(0, runnableOthers)) * usable / online;
    return static_cast<int>(std::max(1L, usable - takenHere));
}

int FreeUsableCores() {
    const int usable = UsableCores();
    const int others = RunnableOthers();
    if (others < 0) return usable;
    return FreeCoresOf(usable, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), others);
}

}  // namespace ham4q
