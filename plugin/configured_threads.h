// How many threads the census and the encoding pass use.
#pragma once

#include <cstdint>

#include "abi/module_settings.h"

namespace ham4q {

// Threads for the passes over a picture of this size, from the module's
// profile entry [HAM4Q] Threads.  A number there is used as given, at most
// one thread per row.  Without one (or with 0) the passes take every usable core
// but one, at most eight, where that pays: a small picture stays on the
// host's thread, where starting workers would cost more than they save,
// and a row keeps a worker busy only if it is wide enough for the rows
// below to run beside it.  At least 1, at most kMostThreads.
int EncodingThreads(std::int32_t width, std::int32_t height);

}  // namespace ham4q
