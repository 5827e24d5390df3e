// How many threads the encoding pass may use.
#pragma once

#include <cstdint>

namespace ham4q {

// The module's profile entry Threads in section HAM4Q; 0 or no entry
// means every core.  At least 1, at most kMaxThreads.
int ConfiguredThreads();

// Of `configured` threads, as many as pay for a picture of this size: a
// small picture is encoded on the host's thread alone, where starting
// workers would cost more than they save, and a row keeps a worker busy
// only if it is wide enough for the rows below to run beside it.
int UsefulThreads(int configured, std::int32_t width, std::int32_t height);

inline constexpr int kMaxThreads = 32;

}  // namespace ham4q
