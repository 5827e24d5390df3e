#include "plugin/usable_cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace ham4q {
namespace {

// The machine's runnable threads now, from /proc/loadavg ("0.42 0.35 0.30
// 3/612 4711": 3 runnable, the reader among them); -1 when unreadable.
int RunnableThreads() {
    std::FILE* file = std::fopen("/proc/loadavg", "re");
    if (file == nullptr) return -1;
    int runnable = -1;
    if (std::fscanf(file, "%*s %*s %*s %d/", &runnable) != 1) runnable = -1;
    std::fclose(file);
    return runnable;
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
    const int runnable = RunnableThreads();
    if (runnable < 0) return usable;
    return FreeCoresOf(usable, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), runnable - 1);
}

}  // namespace ham4q
