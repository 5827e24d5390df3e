// The thread count each module reads from its profile entry and the host
// writes there: [HAM4Q] Threads, 0 (or no entry) for the module's own
// choice, a number above kMostThreads taken as kMostThreads.  Both modules
// and the command include this file, so they agree on the limit.
#pragma once

namespace ham4q {

inline constexpr const char* kThreadsSection = "HAM4Q";
inline constexpr const char* kThreadsKey = "Threads";
inline constexpr int kMostThreads = 32;

}  // namespace ham4q
