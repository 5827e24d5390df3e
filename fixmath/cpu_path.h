// Choice between the narrow (16-bit word) and the wide (32/64-bit) path.
#pragma once

namespace ham4q::fixmath {

// Sets cpuPath: the module from the processor flags (-1 on an 80286, +1
// otherwise), the stand-alone library to +1.  Each build links one.
void DetectCpuPath();

// Reads cpuPath, detecting the processor first while it is still 0;
// true when the narrow path is to be taken.
bool NarrowPathSelected();

}  // namespace ham4q::fixmath
