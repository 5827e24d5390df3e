// The processors of the calling thread's affinity mask, narrowed for a
// test and restored at the end of the scope.
#pragma once

#include <sched.h>

namespace ham4q::testing {

class AffinityMask {
  public:
    AffinityMask() { sched_getaffinity(0, sizeof saved_, &saved_); }
    ~AffinityMask() { sched_setaffinity(0, sizeof saved_, &saved_); }
    AffinityMask(const AffinityMask&) = delete;
    AffinityMask& operator=(const AffinityMask&) = delete;
    int Count() const { return CPU_COUNT(&saved_); }
    // Narrows the mask to the first `count` processors of the saved one.
    bool Narrow(int count) {
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &narrowed);
                --count;
            }
        return sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
    }

  private:
    cpu_set_t saved_;
};

}  // namespace ham4q::testing
