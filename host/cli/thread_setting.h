// How many threads each export may use.  The module reads its thread count
// from its profile entry, [HAM4Q] Threads (0: its own choice), which the
// platform takes from HAM4Q_THREADS unless the process wrote it.  Both
// modules take at most kMostThreads.
#pragma once

#include <optional>
#include <string>

namespace ham4q::cli {

// The processors this process may run on.
int AvailableCores();

// What HAM4Q_THREADS says: a number from 0 to kMostThreads as it is; a
// larger one as kMostThreads, and anything else as nothing set, each with
// a warning.
std::optional<int> ThreadsVariable(const std::string& value, std::string& warning);

// The entry each export should find: the user's number (--threads, else
// HAM4Q_THREADS) when there is one; otherwise, with `running` exports side
// by side, an equal share of the cores, at least 1; otherwise none (the
// module's own default).
std::optional<int> ThreadsForEachExport(std::optional<int> userThreads, int running, int cores);

// Writes the entry for this process and the exports it forks, after a
// warning about a bad HAM4Q_THREADS.
void ApplyThreadSetting(std::optional<int> threadsOption, int running);

}  // namespace ham4q::cli
