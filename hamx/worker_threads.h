// Work shared out over threads: share t of n runs on a thread of its own,
// share 0 on the caller's.  Nothing a share throws (memory that could not
// be had) escapes its thread: the first such exception is thrown again on
// the caller's thread once every share has ended.  A thread the system
// cannot give has its share run on the caller's thread after share 0,
// which gives the same result, since the shares are independent.
#pragma once

#include <cstddef>
#include <functional>

namespace ham4q::hamx {

void RunShares(std::size_t shares, const std::function<void(std::size_t share)>& share);

}  // namespace ham4q::hamx
