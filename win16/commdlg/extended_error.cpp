/*
 * Keeps one error code, which reads return unchanged until the next set.
 */
#include "extended_error.h"

namespace {
DWORD lastError = 0;
}

namespace win16::commdlg {

void SetExtendedError(DWORD error) { lastError = error; }

}  // namespace win16::commdlg

extern "C" DWORD CommDlgExtendedError(void) { return lastError; }
