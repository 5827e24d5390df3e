#include "fixmath/cpu_path.h"

#include "fixmath/fixmath.h"
#include "win16/windows.h"

// One word for every caller; 0 until the first two-path routine runs.
int16_t cpuPath = 0;  // declared extern "C" in fixmath.h

namespace ham4q::fixmath {

void DetectCpuPath() {
    cpuPath = (GetWinFlags() & WF_CPU286) ? -1 : 1;
}

bool NarrowPathSelected() {
    if (cpuPath == 0) DetectCpuPath();
    return cpuPath < 0;
}

}  // namespace ham4q::fixmath
