// The stand-alone library's choice of path: the wide one, unless the
// program that embeds the library set cpuPath to -1 before its first call.
#include "fixmath/cpu_path.h"

#include "fixmath/fixmath.h"

namespace ham4q::fixmath {

void DetectCpuPath() { cpuPath = 1; }

}  // namespace ham4q::fixmath
