// The whole contract between the module and its host: the parameter block,
// the About record, the host functions, the selectors and result codes,
// and the host check's challenges.
#pragma once

#include "abi/host_agreement.h"
#include "abi/param_block.h"
#include "abi/selectors.h"
