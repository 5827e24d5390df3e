// The module's entry points: the initialisation procedure the loader calls,
// WEP at unload, and ENTRYPOINT1, through which the host reaches
// everything else.
#include <cstdint>

#include "plugin/export_control.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "ui/message_boxes.h"
#include "win16/windows.h"

using namespace ham4q;

namespace {

// With selectorAbout the block is the About record.
UiContext AboutUi() {
    return {state.instance, OwnerWindow(static_cast<AboutRecord*>(state.params)->ownerInfo)};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int16_t LibMain(HINSTANCE instance, WORD /*dataSegment*/,
                                                            WORD heapSize, LPSTR /*commandLine*/) {
    // The heap's set-up leaves the data segment locked; it need not be.
    if (heapSize != 0) UnlockSegment(static_cast<UINT>(-1));
    state.instance = instance;
    return 1;
}

__attribute__((visibility("default"))) std::int16_t WEP(std::int16_t /*exitCode*/) { return 1; }

__attribute__((visibility("default"))) std::int16_t ENTRYPOINT1(std::int16_t selector, void* params,
                                                                void* /*reserved*/,
                                                                std::int16_t* result) {
    state.params = params;
    state.result = resultOk;
    // Nothing is thrown back to the host: what the module's C++ code
    // throws is memory (or a thread) the system could not give, and the
    // export then ends as when a block cannot be had, holding nothing.
    try {
        switch (selector) {
            case selectorAbout: ShowAboutBox(AboutUi()); break;
            case selectorStart: StartExport(); break;
            case selectorContinue: ContinueExport(); break;
            case selectorFinish: FinishExport(); break;
            case selectorPrepare: PrepareExport(); break;
            default: state.result = errUnknownSelector; break;
        }
    } catch (...) {
        state.inContinue = false;
        DiscardExport();
        state.result = errOutOfMemory;
    }
    *result = state.result;
    return state.result;
}

}  // extern "C"
