// How many threads each export may use.  The module reads its thread count
// from its profile entry, [HAM4Q] Threads (0: all cores), which the
// platform takes from HAM4Q_THREADS unless the process wrote it.
#pragma once

#include <optional>

namespace ham4q::cli {

// The processors this process may run on.
int AvailableCores();

// The entry each export should find: --threads when given; otherwise,
// with `running` exports side by side and no entry set by the user, an
// equal share of the cores, at least 1; otherwise none (the module's own
// default, or the user's HAM4Q_THREADS).
std::optional<int> ThreadsForEachExport(std::optional<int> threadsOption, int running, int cores,
                                        bool userSetEntry);

// Writes the entry for this process and the exports it forks.
void ApplyThreadSetting(std::optional<int> threadsOption, int running);

}  // namespace ham4q::cli
