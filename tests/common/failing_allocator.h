// A replacement for the program's operator new (every form, every thread,
// the modules and libraries it loads included) that counts allocations
// and can make one of them fail, the way memory runs out.  Link
// ham4q_failing_allocator into a test program to use it.
#pragma once

namespace ham4q::testing {

// From now on counts every C++ allocation; with n > 0 the n-th one fails
// (std::bad_alloc, or null from the nothrow forms) and the rest succeed.
void FailAllocation(long n);
// Stops counting and failing; returns how many allocations were counted.
long StopCountingAllocations();

}  // namespace ham4q::testing
