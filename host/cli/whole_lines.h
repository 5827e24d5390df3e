// Standard error written a line at a time, each line with one write, so
// that the lines of exports running side by side never mix.
#pragma once

namespace ham4q::cli {

// Sends std::cerr through a line buffer for the rest of the process.
void WriteErrorsInWholeLines();

}  // namespace ham4q::cli
