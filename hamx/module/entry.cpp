// The quality module's entry points: the same protocol as the classic
// module, handled by its own export control.
#include <cstdint>

#include "abi/param_block.h"
#include "abi/selectors.h"
#include "hamx/module/quality_state.h"
#include "ui/message_boxes.h"
#include "win16/far.h"
#include "win16/windows.h"

using namespace ham4q;
using namespace ham4q::hamx;

extern "C" {

__attribute__((visibility("default"))) std::int16_t LibMain(HINSTANCE instance, WORD /*dataSegment*/,
                                                            WORD heapSize, LPSTR /*commandLine*/) {
    if (heapSize != 0) UnlockSegment(static_cast<UINT>(-1));
    quality.instance = instance;
    return 1;
}

__attribute__((visibility("default"))) std::int16_t WEP(std::int16_t /*exitCode*/) { return 1; }

__attribute__((visibility("default"))) std::int16_t ENTRYPOINT1(std::int16_t selector, void* params,
                                                                void* /*reserved*/, std::int16_t* result) {
    quality.params = params;
    quality.result = resultOk;
    // Nothing is thrown back to the host: memory or a thread the system
    // could not give (here or on the encoder's threads) ends the export
    // with errOutOfMemory, holding nothing.
    try {
        switch (selector) {
            case selectorAbout: {
                const auto* about = static_cast<AboutRecord*>(params);
                ShowAboutBox({quality.instance, *win16::FarTo<HWND>(about->ownerInfo)});
                break;
            }
            case selectorStart: StartQualityExport(); break;
            case selectorContinue: ContinueQualityExport(); break;
            case selectorFinish: FinishQualityExport(); break;
            case selectorPrepare: PrepareQualityExport(); break;
            default: quality.result = errUnknownSelector; break;
        }
    } catch (...) {
        quality.inContinue = false;
        DiscardQualityExport();
        quality.result = errOutOfMemory;
    }
    *result = quality.result;
    return quality.result;
}

}  // extern "C"
