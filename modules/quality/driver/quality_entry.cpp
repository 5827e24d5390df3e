// The quality module's entry points: the same protocol as the classic
// module, handled by its own export control.  The module's one state
// record lives here.
#include <cstdint>

#include "modules/common/core/dispatch.h"
#include "modules/quality/driver/quality_finish.h"
#include "modules/quality/driver/quality_rows.h"
#include "modules/quality/driver/quality_start.h"
#include "win16/windows.h"

using namespace ham4q;
using namespace ham4q::hamx;

namespace {

QualityExport quality;

constexpr ModuleHandlers<QualityExport> kHandlers = {StartQualityExport, PrepareQualityExport, ContinueQualityExport,
                                                     FinishQualityExport, DiscardQualityExport};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int16_t LibMain(HINSTANCE instance, WORD /*dataSegment*/, WORD heapSize,
                                                            LPSTR /*commandLine*/) {
    ModuleLoaded(quality, instance, heapSize);
    return 1;
}

__attribute__((visibility("default"))) std::int16_t WEP(std::int16_t /*exitCode*/) { return 1; }

__attribute__((visibility("default"))) std::int16_t ENTRYPOINT1(std::int16_t selector, void* params, void* /*reserved*/,
                                                                std::int16_t* result) {
    return Dispatch(quality, kHandlers, selector, params, result);
}

}  // extern "C"
