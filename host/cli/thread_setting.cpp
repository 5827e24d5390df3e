/*
 * Chooses a thread count for each export and stores it as a profile entry. An explicit option
 * wins; a single export or an entry already set leaves the profile alone; otherwise the cores are
 * divided among the running exports.
 */
#include "host/cli/thread_setting.h"

#include <sched.h>

#include <algorithm>
#include <string>

#include "win16/windows.h"

namespace ham4q::cli {

namespace {

constexpr const char* kApp = "HAM4Q";
constexpr const char* kKey = "Threads";

bool EntrySet() {
    char value[16];
    return GetProfileString(kApp, kKey, "", value, sizeof value) > 0;
}

}  // namespace

int AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

std::optional<int> ThreadsForEachExport(std::optional<int> threadsOption, int running, int cores,
                                        bool userSetEntry) {
    if (threadsOption) return threadsOption;
    if (running <= 1 || userSetEntry) return std::nullopt;
    // 8 cores for 3 exports give 2 each; 2 cores for 4 still give 1.
    return std::max(1, cores / running);
}

void ApplyThreadSetting(std::optional<int> threadsOption, int running) {
    auto threads = ThreadsForEachExport(threadsOption, running, AvailableCores(), EntrySet());
    if (threads) WriteProfileString(kApp, kKey, std::to_string(*threads).c_str());
}

}  // namespace ham4q::cli
