// Processor and mode flags.
#include <atomic>

#include "win16/windows.h"

namespace {
std::atomic<DWORD> winFlags{WF_PMODE | WF_CPU386 | WF_ENHANCED};
}

extern "C" {

DWORD GetWinFlags(void) { return winFlags.load(); }
void SetWinFlags(DWORD flags) { winFlags.store(flags); }

}  // extern "C"
