// How many threads an export takes: the user's number, read by one rule
// from --threads, HAM4Q_THREADS or the profile entry [HAM4Q] Threads, and
// each module's default when there is none.  The command, the GIMP
// plug-in's modules and both modules' passes all decide here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ham4q {

// What a thread count's text says: blanks around a decimal number from 0
// to kMostThreads; a larger number is kMostThreads, and anything else
// (empty, a sign, "12abc") is no number.  `warning`, when given, gets a
// sentence for the user about a text that was not taken as it is, naming
// it as `name`=text; it stays empty otherwise.
std::optional<int> ParseThreads(std::string_view text, std::string_view name = "HAM4Q_THREADS",
                                std::string* warning = nullptr);

// The number in the profile entry [HAM4Q] Threads (written by the host,
// else taken from HAM4Q_THREADS), by ParseThreads; 0 (the module's own
// choice) when there is none or it is no number.
int ConfiguredThreads();

// Whose default ThreadCount gives.
enum class ThreadRule {
    Classic,       // HAM.4QE's census and encoding passes
    QualityFast,   // HAMX.4QE's fast quality
    QualityBeams,  // HAMX.4QE's good and best qualities
};

// The processors the rules count: those of the affinity mask, and of
// them the ones other work leaves free now (both at least 1).
struct Cores {
    int usable = 1;
    int free = 1;
};
Cores CoresNow();

// The threads for a picture of width x height.  `configured` above 0 is
// the user's number: used as given, at most kMostThreads (the classic
// module also at most one per row).  Otherwise each module's default:
//   Classic: one thread up to 320 x 256 pixels; else one per 256 columns,
//     at most the free cores less one (all of them when there are one or
//     two), at most ten, at most one per row.
//   QualityFast: one thread up to 320 x 256 pixels; else as QualityBeams.
//   QualityBeams: one per usable core, whatever the picture.
// Always from 1 to kMostThreads.
int ThreadCount(ThreadRule rule, std::int32_t width, std::int32_t height, Cores cores, int configured = 0);

// Of `threads`, those that code rows on a wavefront, where a row waits for
// the row above and a thread that shares its core stalls every row below
// it: at most the free cores, but at least two when there are two or more.
int WavefrontThreads(int threads, int freeCores);

}  // namespace ham4q
