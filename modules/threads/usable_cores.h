// The processors this process may run on: its affinity mask, which
// taskset, cgroup cpusets and container limits narrow, unlike the count
// of cores the machine has; and of those, the ones other work leaves
// free now.  Both modules size their threads by them.
#pragma once

namespace ham4q {

// At least 1.
int UsableCores();

// The usable cores less those that the threads running now elsewhere
// take: the machine's runnable threads (but the caller), spread evenly
// over its processors.  A thread of ours that has to share a core stalls
// every thread that waits for it, so the default counts only free cores.
// At least 1.
int FreeUsableCores();

// The arithmetic of FreeUsableCores, for the tests.
int FreeCoresOf(int usable, int online, int runnableOthers);

}  // namespace ham4q
