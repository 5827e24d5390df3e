// Replacements for the program's operator new (every form), malloc,
// calloc and realloc, and pthread_create (every thread, the modules and
// libraries it loads included) that count calls and can make one of them
// fail, the way memory or threads run out.  Link ham4q_failing_allocator
// into a test program to use it.  Under a sanitizer, which has its own
// malloc and threads, only operator new is replaced (MallocIsReplaced()
// says so).
//
// The same faults in another program the test starts (libvips's decode
// helper): ham4q_failing_malloc, a library for LD_PRELOAD, reads
// HAM4Q_FAIL_KIND (malloc or thread), HAM4Q_FAIL_AT (n), HAM4Q_FAIL_PROGRAM
// (the file name of the one program it fails in) and HAM4Q_FAIL_REPORT (a
// file it creates when the fault happens).
#pragma once

namespace ham4q::testing {

enum class Fault { CppAllocation, Malloc, ThreadCreation };

// From now on counts the calls of `kind`; with n > 0 the n-th one fails
// (std::bad_alloc or null from operator new, null with ENOMEM from
// malloc, EAGAIN from pthread_create) and the rest succeed.
void InjectFault(Fault kind, long n);
// Stops counting and failing; returns how many calls were counted.
long StopInjecting();
// Whether the fault asked for happened since InjectFault.
bool FaultInjected();
bool MallocIsReplaced();

// The C++ allocations alone, as InjectFault(Fault::CppAllocation, n).
void FailAllocation(long n);
long StopCountingAllocations();

}  // namespace ham4q::testing
