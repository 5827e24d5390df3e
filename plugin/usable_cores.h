// The processors this process may run on: its affinity mask, which
// taskset, cgroup cpusets and container limits narrow, unlike the count
// of cores the machine has.  Both modules size their thread pools by it.
#pragma once

namespace ham4q {

// At least 1.
int UsableCores();

}  // namespace ham4q
