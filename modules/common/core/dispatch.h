// The one entry point's dispatch, the same in both modules: each module's
// ENTRYPOINT1 passes its state record and its handlers, and gets back the
// result it returns to the host.
#pragma once

#include <cstdint>

#include "contract/param_block.h"
#include "contract/selectors.h"
#include "modules/common/core/module_state.h"
#include "modules/common/ui/message_boxes.h"
#include "win16/windows.h"

namespace ham4q {

template <class State>
struct ModuleHandlers {
    void (*start)(State&);
    void (*prepare)(State&);
    void (*proceed)(State&);  // Continue
    void (*finish)(State&);
    // Gives back what an unfinished export holds and removes its partial
    // file, without a message.
    void (*discard)(State&);
};

// LibMain: the heap's set-up leaves the data segment locked; it need not be.
inline void ModuleLoaded(ModuleState& state, HINSTANCE instance, WORD heapSize) {
    if (heapSize != 0) UnlockSegment(static_cast<UINT>(-1));
    state.instance = instance;
}

// With selectorAbout the block is the About record.
inline void ShowModuleAbout(const ModuleState& state) {
    ShowAboutBox({state.instance, OwnerWindow(static_cast<AboutRecord*>(state.params)->ownerInfo)});
}

template <class State>
std::int16_t Dispatch(State& state, const ModuleHandlers<State>& handlers, std::int16_t selector, void* params,
                      std::int16_t* result) {
    state.params = params;
    state.result = resultOk;
    // Nothing is thrown back to the host: what the module's C++ code
    // throws is memory (or a thread) the system could not give, here or on
    // the module's worker threads, and the export then ends as when a
    // block cannot be had, holding nothing.
    try {
        switch (selector) {
            case selectorAbout: ShowModuleAbout(state); break;
            case selectorStart: handlers.start(state); break;
            case selectorContinue: handlers.proceed(state); break;
            case selectorFinish: handlers.finish(state); break;
            case selectorPrepare: handlers.prepare(state); break;
            default: state.result = errUnknownSelector; break;
        }
    } catch (...) {
        state.inContinue = false;
        handlers.discard(state);
        state.result = errOutOfMemory;
    }
    *result = state.result;
    return state.result;
}

}  // namespace ham4q
