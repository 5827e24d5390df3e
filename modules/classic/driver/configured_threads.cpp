// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "modules/classic/driver/configured_threads.h"

#include <algorithm>
#include "modules/threads/sleep_word.h"
#include "modules/threads/thread_policy.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace ham4q {

PassThreads ChoosePassThreads(std::int32_t width, std::int32_t height) {
    const Cores cores = CoresNow();
    PassThreads chosen;
    chosen.count = ThreadCount(ThreadRule::Classic, width, height, cores, ConfiguredThreads());
    chosen.censusSpin = SpinBeforeSleeping(chosen.count, cores.free);
    chosen.encodingSpin = SpinBeforeSleeping(chosen.count + 1, cores.free);
    return chosen;
}

}  // namespace ham4q
