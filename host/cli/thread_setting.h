// How many threads each export may use.  The module reads its thread count
// from its profile entry, [HAM4Q] Threads (0: its own choice), by the rule
// of ParseThreads (module/thread_policy.h); the platform takes the entry
// from HAM4Q_THREADS unless the process wrote it.
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

// The user's number: --threads when given, else HAM4Q_THREADS as
// ParseThreads reads it (nothing when unset or no number).  A warning
// about a HAM4Q_THREADS not taken as it is goes to `warning`.
std::optional<int> UserThreads(std::optional<int> threadsOption, std::string& warning);

// The entry each export should find: the user's number when there is one;
// otherwise, with `running` exports side by side, an equal share of the
// cores, at least 1; otherwise none (the module's own default).
std::optional<int> ThreadsForEachExport(std::optional<int> userThreads, int running, int cores);

// Writes the entry for this process and the exports it forks, after a
// warning about a bad HAM4Q_THREADS on standard error.  Returns what each
// export was given (nothing: the module's own default), for the other
// thread pools of an export, such as the picture library's.
std::optional<int> ApplyThreadSetting(std::optional<int> threadsOption, int running);

}  // namespace ham4q::cli
