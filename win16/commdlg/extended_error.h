// The reason the last common dialog call returned FALSE.
#pragma once

#include "win16/windows.h"

namespace win16::commdlg {

void SetExtendedError(DWORD error);

}  // namespace win16::commdlg
