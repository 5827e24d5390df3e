#include "fixmath/cpu_path.h"

#include "fixmath/fixmath.h"

// One word for every caller; 0 until the first two-path routine runs.
int16_t cpuPath = 0;  // declared extern "C" in fixmath.h

namespace ham4q::fixmath {

bool NarrowPathSelected() {
    if (cpuPath == 0) DetectCpuPath();
    return cpuPath < 0;
}

}  // namespace ham4q::fixmath
