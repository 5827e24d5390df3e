// Standard error written a line at a time, each line with one write, so
// that the lines of exports running side by side never mix.
#pragma once

namespace ham4q::cli {

// Sends std::cerr through a line buffer for the rest of the process.
void WriteErrorsInWholeLines();

// While one lives, the lines written to standard error are kept and sent
// in one write when it ends, so that a message of several lines reaches
// the terminal or file whole, between the lines of other processes.
class HeldLines {
  public:
    HeldLines();
    ~HeldLines();
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;
};

}  // namespace ham4q::cli
