#include "plugin/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ham4q {

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // A mask larger than cpu_set_t (over 1024 processors): the machine's count.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace ham4q
