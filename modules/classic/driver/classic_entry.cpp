// The module's entry points: the initialisation procedure the loader calls,
// WEP at unload, and ENTRYPOINT1, through which the host reaches
// everything else.  The module's one state record lives here.
#include <cstdint>

#include "modules/classic/driver/export_state.h"
#include "modules/classic/driver/finish_export.h"
#include "modules/classic/driver/row_driver.h"
#include "modules/classic/driver/start_export.h"
#include "modules/common/core/dispatch.h"
#include "win16/windows.h"

using namespace ham4q;

namespace {

ExportState state;

constexpr ModuleHandlers<ExportState> kHandlers = {StartExport, PrepareExport, ContinueExport, FinishExport,
                                                   DiscardExport};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int16_t LibMain(HINSTANCE instance, WORD /*dataSegment*/, WORD heapSize,
                                                            LPSTR /*commandLine*/) {
    ModuleLoaded(state, instance, heapSize);
    return 1;
}

__attribute__((visibility("default"))) std::int16_t WEP(std::int16_t /*exitCode*/) { return 1; }

__attribute__((visibility("default"))) std::int16_t ENTRYPOINT1(std::int16_t selector, void* params, void* /*reserved*/,
                                                                std::int16_t* result) {
    return Dispatch(state, kHandlers, selector, params, result);
}

}  // extern "C"
