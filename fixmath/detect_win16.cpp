// The module's choice of path: from the system's processor flags.
#include "fixmath/cpu_path.h"

#include "fixmath/fixmath.h"
#include "win16/windows.h"

namespace ham4q::fixmath {

void DetectCpuPath() { cpuPath = (GetWinFlags() & WF_CPU286) ? -1 : 1; }

}  // namespace ham4q::fixmath
