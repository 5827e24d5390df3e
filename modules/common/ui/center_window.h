// Window placement over the parent (for a pop-up, its owner).
#pragma once

#include "win16/windows.h"

namespace ham4q {

// CenterWindow's flags.
inline constexpr UINT kCenterHorizontally = 0x001;
inline constexpr UINT kCenterVertically = 0x002;
inline constexpr UINT kCenterUnusedBit = 0x010;        // passed by the save dialog, ignored here
inline constexpr UINT kCenterOverWholeParent = 0x100;  // else over its client area

// The About box: both ways over the whole parent window.
inline constexpr UINT kAboutBoxPlacement = kCenterOverWholeParent | kCenterVertically | kCenterHorizontally;
// The save dialog: across the parent's client area only.
inline constexpr UINT kSaveDialogPlacement = kCenterUnusedBit | kCenterHorizontally;
static_assert(kAboutBoxPlacement == 0x103 && kSaveDialogPlacement == 0x011);

void CenterWindow(HWND window, UINT flags);

}  // namespace ham4q
