// How many threads the census and the encoding pass use, and how they wait.
#pragma once

#include <chrono>
#include <cstdint>

#include "contract/module_settings.h"

namespace ham4q {

struct PassThreads {
    int count = 1;  // 1: the host's thread alone
    // How long a thread of a pass that waits for another looks again
    // before it sleeps (SpinBeforeSleeping: long when every busy thread of the pass has a
    // free core): the census runs on count
    // threads, the host's among them, the encoding pass on count workers
    // beside the host's.
    std::chrono::nanoseconds censusSpin{}, encodingSpin{};
};

// Threads for the passes over a picture of this size, from the module's
// profile entry [HAM4Q] Threads.  A number there is used as given, at most
// one thread per row.  Without one (or with 0) the passes take every free
// usable core but one, at most ten, where that pays: a small picture
// stays on the host's thread, where starting workers would cost more than
// they save, and a row keeps a worker busy only if it is wide enough for
// the rows below to run beside it.  At least 1, at most kMostThreads.
PassThreads ChoosePassThreads(std::int32_t width, std::int32_t height);


}  // namespace ham4q
