// The whole contract between the module and its host: the parameter block,
// the About record, the host functions, the selectors and result codes,
// and the host check's challenges.
#pragma once

#include "contract/host_agreement.h"
#include "contract/param_block.h"
#include "contract/selectors.h"
