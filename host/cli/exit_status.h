// The command's exit statuses.
#pragma once

namespace ham4q::cli {

enum ExitStatus : int {
    kDone = 0,
    kStopped = 1,        // a question answered No or Cancel, or a reported disk error
    kUsageOrInput = 2,   // bad arguments, or an input that cannot be read
    kCannotConvert = 3,  // the module refused the image (errBadMode)
    kOutOfMemory = 4,    // errOutOfMemory
    // A signal ends the command with 128 + its number (130 for Ctrl-C).
};

// Of several results, the exit status is the worst one.
inline int Worst(int a, int b) { return a > b ? a : b; }

}  // namespace ham4q::cli
