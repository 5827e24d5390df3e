#include "host/cli/thread_setting.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "contract/module_settings.h"
#include "host/cli/messages.h"
#include "host/imaging/vips_library.h"
#include "modules/threads/thread_policy.h"
#include "modules/threads/usable_cores.h"
#include "win16/windows.h"

namespace ham4q::cli {

namespace {

constexpr const char* kVariable = "HAM4Q_THREADS";

}  // namespace

std::optional<int> UserThreads(std::optional<int> threadsOption, std::string& warning) {
    warning.clear();
    if (threadsOption) return threadsOption;
    const char* variable = std::getenv(kVariable);
    if (variable == nullptr || *variable == '\0') return std::nullopt;
    return ParseThreads(variable, kVariable, &warning);
}

std::optional<int> ThreadsForEachExport(std::optional<int> userThreads, int running, int cores) {
    if (userThreads) return userThreads;
    if (running <= 1) return std::nullopt;
    return std::max(1, cores / running);
}

std::optional<int> ApplyThreadSetting(std::optional<int> threadsOption, int running) {
    std::string warning;
    const auto userThreads = UserThreads(threadsOption, warning);
    if (!warning.empty()) std::cerr << Prefix() << "warning: " << warning << "\n";
    const auto threads = ThreadsForEachExport(userThreads, running, UsableCores());
    // Without a number the entry stays unwritten, so a module reads the
    // variable's text by the same rule and takes its own default.
    if (threads) WriteProfileString(kThreadsSection, kThreadsKey, std::to_string(*threads).c_str());
    // libvips's decoders take as many.
    imaging::SetVipsThreads(threads.value_or(0));
    return threads;
}

}  // namespace ham4q::cli
