// This process's threads, from its task list.  A thread that has ended
// stays listed a moment after its join returns, longer on a loaded
// machine, so a look after a join waits for the list to settle.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace ham4q::testing {

// The ids of this process's threads now.
inline std::set<std::string> ProcessThreads() {
    std::set<std::string> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(task.path().filename());
    return threads;
}

// The threads now that `before` did not have.
inline std::set<std::string> ThreadsSince(const std::set<std::string>& before) {
    std::set<std::string> threads = ProcessThreads();
    std::erase_if(threads, [&](const std::string& thread) { return before.contains(thread); });
    return threads;
}

// The threads since `before` once none is listed, or those still listed
// after `patience`: the ones that did not end.
inline std::set<std::string> ThreadsLeftSince(const std::set<std::string>& before,
                                              std::chrono::milliseconds patience = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    std::set<std::string> left = ThreadsSince(before);
    while (!left.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        left = ThreadsSince(before);
    }
    return left;
}

// The threads the process keeps, once a first thread has come and gone
// (and is no longer listed): a sanitizer starts a thread of its own with
// the first one.
inline std::set<std::string> LastingThreads() {
    std::string first;
    std::thread([&] { first = std::to_string(gettid()); }).join();
    std::set<std::string> threads = ProcessThreads();
    threads.erase(first);
    ThreadsLeftSince(threads);
    return threads;
}

}  // namespace ham4q::testing
