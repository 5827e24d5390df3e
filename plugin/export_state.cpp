#include "plugin/export_state.h"

namespace ham4q {

ExportState state;

}  // namespace ham4q
