// How many threads the census and the encoding pass use, and how they wait.
#pragma once

#include <chrono>
#include <cstdint>

#include "contract/module_settings.h"

namespace ham4q {

struct PassThreads {
    int count = 1;  // 1: the host's thread alone
    // How long a thread of a pass that waits for another looks again
    // before it sleeps (SpinBeforeSleeping: long when every busy thread of
    // the pass has a free core): the census runs on count threads, the
    // host's among them, the encoding pass on count workers beside the
    // host's.
    std::chrono::nanoseconds censusSpin{}, encodingSpin{};
};

// Threads for the passes over a picture of this size: the profile entry
// [HAM4Q] Threads, else the classic module's default (ThreadCount in
// module/thread_policy.h), and how long their waits spin.
PassThreads ChoosePassThreads(std::int32_t width, std::int32_t height);

}  // namespace ham4q
