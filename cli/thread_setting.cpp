/*
 * Settles how many threads each export may use and hands the number to the modules and to libvips.
 * ApplyThreadSetting takes the option first, then the environment variable as ThreadsVariable
 * checks it; failing both, ThreadsForEachExport shares the cores among exports running at once.
 * The modules get the number through the profile entry, so it must be written before they read it.
 */
#include "cli/thread_setting.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "abi/module_settings.h"
#include "imaging/vips_library.h"
#include "win16/windows.h"

namespace ham4q::cli {

namespace {

constexpr const char* kVariable = "HAM4Q_THREADS";

}  // namespace

int AvailableCores() {
    cpu_set_t set;
    // Counts the cores this process may run on, which can be fewer than the machine has.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

std::optional<int> ThreadsVariable(const std::string& value, std::string& warning) {
    const std::string named = std::string(kVariable) + "=" + value;
    const std::size_t first = value.find_first_not_of(" \t");
    const std::size_t last = value.find_last_not_of(" \t");
    const std::string number = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        warning = named + " is not a number from 0 to " + std::to_string(kMostThreads) +
                  "; each export takes its default";
        return std::nullopt;
    }
    // Leading zeros don't count: "007" has one digit, "000" none. Testing the length first keeps
    // stoi from overflowing.
    const std::size_t digits = number.size() - std::min(number.find_first_not_of('0'), number.size());
    if (digits > 2 || std::stoi(number) > kMostThreads) {
        warning = named + " is more than " + std::to_string(kMostThreads) + "; each export takes " +
                  std::to_string(kMostThreads);
        return kMostThreads;
    }
    return std::stoi(number);
}

std::optional<int> ThreadsForEachExport(std::optional<int> userThreads, int running, int cores) {
    if (userThreads) return userThreads;
    if (running <= 1) return std::nullopt;
    // 8 cores and 3 exports give 2 each; 2 cores and 4 exports would give 0, which means the
    // module's own choice, hence at least 1.
    return std::max(1, cores / running);
}

void ApplyThreadSetting(std::optional<int> threadsOption, int running) {
    std::optional<int> userThreads = threadsOption;
    bool variableRefused = false;
    const char* variable = std::getenv(kVariable);
    // An empty variable counts as unset and brings no warning.
    if (!userThreads && variable && *variable) {
        std::string warning;
        userThreads = ThreadsVariable(variable, warning);
        if (!warning.empty()) std::cerr << "ham4q: warning: " << warning << "\n";
        variableRefused = !userThreads;
    }
    auto threads = ThreadsForEachExport(userThreads, running, AvailableCores());
    // The module would read a refused variable's text itself.
    if (!threads && variableRefused) threads = 0;
    if (threads) WriteProfileString(kThreadsSection, kThreadsKey, std::to_string(*threads).c_str());
    // libvips's decoders take as many.
    host::SetVipsThreads(threads.value_or(0));
}

}  // namespace ham4q::cli
