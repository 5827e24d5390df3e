/*
 * Keeps the instance at load and later shows the About box with it, over the window the About
 * record names.
 */
#include "module/dispatch.h"

#include "abi/param_block.h"
#include "ui/message_boxes.h"

namespace ham4q {

void ModuleLoaded(ModuleState& state, HINSTANCE instance, WORD heapSize) {
    if (heapSize != 0) UnlockSegment(static_cast<UINT>(-1));
    state.instance = instance;
}

void ShowModuleAbout(const ModuleState& state) {
    ShowAboutBox({state.instance, OwnerWindow(static_cast<AboutRecord*>(state.params)->ownerInfo)});
}

}  // namespace ham4q
