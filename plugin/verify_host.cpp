// The check that the caller is the module's own host: its signature, then
// four challenge exchanges through the host's private callback.
#include "plugin/export_control.h"
#include "plugin/export_checks.h"
#include "plugin/export_state.h"
#include "plugin/host_block.h"

namespace ham4q {

std::uint8_t VerifyHost() { return VerifyHostOf(Block(), BlockUi()); }

}  // namespace ham4q
