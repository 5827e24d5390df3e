// Fault injection and call counters for tests.
#include "kernel_internal.h"

namespace win16::detail {

// Recursive, so a thread already holding it can call another function that locks it.
std::recursive_mutex& LayerLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Returns the shared object itself without locking; the functions below take LayerLock() before
// they use it.
testing::Faults& CurrentFaults() {
    static testing::Faults faults;
    return faults;
}

testing::Counters& CurrentCounters() {
    static testing::Counters counters;
    return counters;
}

}  // namespace win16::detail

namespace win16::testing {

void SetFaults(const Faults& faults) {
    std::lock_guard guard(detail::LayerLock());
    detail::CurrentFaults() = faults;
}

void ClearFaults() { SetFaults(Faults{}); }

// Returns a copy made under the lock, so later counting does not change it.
Counters GetCounters() {
    std::lock_guard guard(detail::LayerLock());
    return detail::CurrentCounters();
}

void ResetCounters() {
    std::lock_guard guard(detail::LayerLock());
    detail::CurrentCounters() = Counters{};
}

}  // namespace win16::testing
