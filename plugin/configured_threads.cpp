// The thread count, from the profile entry the way a module of this
// platform keeps a setting of its own.
#include "plugin/configured_threads.h"

#include "module/sleep_word.h"
#include "module/thread_policy.h"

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
